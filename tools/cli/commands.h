// The commands of tarnview-cli. Each returns the process exit code: 0 on success; on failure it
// has written one line to standard error (through Fail) and returns non-zero.
#pragma once

#include <string_view>

#include "tools/cli/args.h"

namespace tarn::cli {

int RunInfo(Args& args);
int RunSnapshot(Args& args);
int RunDecode(Args& args);
int RunUnits(Args& args);
int RunSecurity(Args& args);

// Writes "tarnview-cli: MESSAGE" to standard error and returns 1.
int Fail(std::string_view message);

// Writes "tarnview-cli: MESSAGE" to standard error, for a note that does not end the command.
void Note(std::string_view message);

// Prints a command's usage text to standard output and returns 0.
int Usage(std::string_view text);

}  // namespace tarn::cli
