# Shared build rules: warnings for our own code, sanitizers, and the helpers that add tests,
# fuzz targets and benchmarks the same way in every folder.

if(TARN_SANITIZE)
    string(REPLACE "," ";" _tarn_sans "${TARN_SANITIZE}")
    foreach(_san IN LISTS _tarn_sans)
        add_compile_options(-fsanitize=${_san})
        add_link_options(-fsanitize=${_san})
    endforeach()
    add_compile_options(-fno-omit-frame-pointer -fno-sanitize-recover=all)
endif()

# Warnings for targets made of our own code.
function(tarn_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
                           -Wno-missing-field-initializers)
endfunction()

# tarn_library(NAME SOURCES ... [DEPS ...]): a library of one folder; the folder's parent is the
# include root, so code includes "net/envelope.h".
function(tarn_library name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    add_library(${name} STATIC ${A_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
    tarn_warnings(${name})
endfunction()

# tarn_test(NAME SOURCES ... [DEPS ...] [LABELS ...] [QT]): one GoogleTest program, each of its
# tests registered with ctest. QT tests run headless on the offscreen platform.
function(tarn_test name)
    cmake_parse_arguments(A "QT" "" "SOURCES;DEPS;LABELS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(${name} PRIVATE
        TARN_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
        TARN_BUILD_DIR="${PROJECT_BINARY_DIR}")
    tarn_warnings(${name})
    # An empty value would vanish from the list and shift the next property into its place.
    set(_props TIMEOUT 300)
    if(A_LABELS)
        # One label: gtest_discover_tests flattens the list, so a second label would be read as
        # a property name.
        list(APPEND _props LABELS "${A_LABELS}")
    endif()
    if(A_QT)
        list(APPEND _props ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
    # Each test is named PROGRAM.Suite.Case, so that -R picks tests by program too (-R 'ui|platform').
    gtest_discover_tests(${name} TEST_PREFIX "${name}." DISCOVERY_TIMEOUT 60 PROPERTIES ${_props})
endfunction()
include(GoogleTest)

# tarn_fuzzer(NAME SOURCE file [DEPS ...]): a libFuzzer target when TARN_FUZZ is on; otherwise a
# replay program that runs the checked-in corpus fuzz/corpus/NAME through the same entry point,
# registered with ctest so every build replays what the fuzzers found.
function(tarn_fuzzer name)
    cmake_parse_arguments(A "" "SOURCE" "DEPS" ${ARGN})
    set(_corpus ${PROJECT_SOURCE_DIR}/fuzz/corpus/${name})
    if(TARN_FUZZ)
        add_executable(${name} ${A_SOURCE})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
        add_executable(${name} ${A_SOURCE} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cpp)
        if(TARN_BUILD_TESTS)
            add_test(NAME replay.${name} COMMAND ${name} ${_corpus})
            set_tests_properties(replay.${name} PROPERTIES LABELS fuzz-replay TIMEOUT 300)
        endif()
    endif()
    target_link_libraries(${name} PRIVATE ${A_DEPS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    tarn_warnings(${name})
endfunction()

# tarn_bench(NAME SOURCES ... [DEPS ...]): one Google Benchmark program.
function(tarn_bench name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    find_package(benchmark REQUIRED)
    add_executable(${name} ${A_SOURCES})
    target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    tarn_warnings(${name})
endfunction()

# In fuzz builds every library is instrumented for coverage, so that libFuzzer sees the code it
# drives (the fuzz targets themselves link libFuzzer with -fsanitize=fuzzer).
if(TARN_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
