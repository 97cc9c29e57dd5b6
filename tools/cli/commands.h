// The commands of tarnview-cli. Each gets its parsed command line and returns the exit status:
// 0 on success; 2 for a usage error (an unknown option, a stray argument, a value out of range);
// 1 for a failure, after one line on standard error that names the program and what failed.
#pragma once

#include <string_view>

#include "cmdline/command_line.h"
#include "cmdline/picture_file.h"

namespace tarn::cli {

using cmdline::CheckPictureOutput;
using cmdline::CommandLine;
using cmdline::OutputCheck;
using cmdline::WritePicture;

inline constexpr std::string_view kProgram = "tarnview-cli";

int RunInfo(CommandLine& args);
int RunSnapshot(CommandLine& args);
int RunDecode(CommandLine& args);
int RunUnits(CommandLine& args);
int RunSecurity(CommandLine& args);

// "tarnview-cli: MESSAGE" on standard error; returns 1.
int Fail(std::string_view message);

// "tarnview-cli: MESSAGE (see tarnview-cli COMMAND --help)" on standard error; returns 2.
int UsageFail(std::string_view command, std::string_view message);

// "tarnview-cli: MESSAGE" on standard error; returns 2. For a value the command refuses (an
// entry the settings file cannot hold), where the help has nothing to add.
int Refuse(std::string_view message);

// "tarnview-cli: MESSAGE" on standard error, for a note that does not end the command.
void Note(std::string_view message);

}  // namespace tarn::cli
