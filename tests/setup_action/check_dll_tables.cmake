# Reads TarnSetupAction.dll's headers with the mingw objdump and fails unless the DLL is what the
# Windows Installer loads: a 32-bit DLL exporting only DownloadToDevice, undecorated, as a stdcall
# function of one 4-byte argument; msi.dll's property read imported by ordinal 73 and by no name;
# and no DLL imported beyond the system's.
#   cmake -DOBJDUMP=i686-w64-mingw32-objdump -DDLL=TarnSetupAction.dll -P check_dll_tables.cmake
cmake_minimum_required(VERSION 3.25)
set(_allowed_dlls kernel32.dll user32.dll advapi32.dll msvcrt.dll msi.dll)

function(fail message)
    message(FATAL_ERROR "${DLL}: ${message}")
endfunction()

if(NOT EXISTS "${DLL}")
    fail("not built")
endif()
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    fail("objdump -p failed (${rc})")
endif()

if(NOT headers MATCHES "file format pei-i386")
    fail("not a 32-bit x86 PE file")
endif()
if(NOT headers MATCHES "Characteristics 0x[0-9a-f]+\n([^\n]*\n)*\tDLL\n")
    fail("not flagged as a DLL")
endif()

# Exports: the name pointer table lists "\t[   0] Name" lines.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n(\t\\[ *[0-9]+\\] [^\n]*\n)*" names "${headers}")
string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [^\n]+" exports "${names}")
list(TRANSFORM exports REPLACE "^\t\\[ *[0-9]+\\] " "")
if(NOT exports STREQUAL "DownloadToDevice")
    fail("exports '${exports}', expected exactly 'DownloadToDevice'")
endif()

# Imports: every "DLL Name:" block; each must be a system DLL.
string(REGEX MATCHALL "DLL Name: [^\n]+" dll_lines "${headers}")
set(imported "")
foreach(line IN LISTS dll_lines)
    string(REPLACE "DLL Name: " "" name "${line}")
    string(TOLOWER "${name}" lower)
    list(APPEND imported ${lower})
    if(NOT lower IN_LIST _allowed_dlls)
        fail("imports ${name}, which is not a system DLL")
    endif()
endforeach()
message(STATUS "imports: ${imported}")

# msi.dll's block: entries are "\t<vma>\t <ordinal or hint>  <name or <none>>".
string(REGEX MATCH "DLL Name: msi.dll\n[^\n]*\n(\t[^\n]*\n)*" msi_block "${headers}")
if(NOT msi_block)
    fail("does not import msi.dll")
endif()
if(NOT msi_block MATCHES "\n\t[0-9a-f]+\t +73  <none>")
    fail("does not import msi.dll ordinal 73:\n${msi_block}")
endif()
string(REGEX MATCHALL "\n\t[0-9a-f]+\t +[0-9]+  [^<\n][^\n]*" named "${msi_block}")
if(named)
    fail("imports msi.dll functions by name:${named}")
endif()

# Calling convention: the exported code returns with "ret $0x4", popping its one argument.
string(REGEX MATCH "ImageBase\t+([0-9a-f]+)" _ "${headers}")
set(image_base "0x${CMAKE_MATCH_1}")
string(REGEX MATCH "\\[ *0\\] \\+base\\[ *1\\] ([0-9a-f]+) Export RVA" _ "${headers}")
set(rva "0x${CMAKE_MATCH_1}")
math(EXPR start "${image_base} + ${rva}" OUTPUT_FORMAT HEXADECIMAL)
math(EXPR stop "${start} + 0x400" OUTPUT_FORMAT HEXADECIMAL)
execute_process(COMMAND ${OBJDUMP} -d --start-address=${start} --stop-address=${stop} ${DLL}
                OUTPUT_VARIABLE code RESULT_VARIABLE rc)
string(REGEX MATCH "\tret[^\n]*" first_ret "${code}")
string(STRIP "${first_ret}" first_ret)
if(NOT first_ret MATCHES "ret +\\$0x4$")
    fail("DownloadToDevice at ${start} does not return as stdcall with one argument: '${first_ret}'")
endif()
message(STATUS "exports DownloadToDevice (stdcall, ${first_ret}); msi.dll ordinal 73")
