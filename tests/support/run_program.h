// Runs one of the project's programs as a user would, through the shell, for tests.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tarn::test {

struct CliResult {
    int status;
    std::string out;  // standard output and standard error
};

// Runs `program arguments` through the shell; standard error joins standard output.
inline CliResult RunProgram(const std::string& program, const std::string& arguments,
                            const std::string& input = {}) {
    std::string command = program + " " + arguments + " 2>&1";
    if (!input.empty())
        command = "printf '%s\\n' '" + input + "' | " + command;
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0)
        out.append(buf, n);
    const int status = pclose(pipe);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

}  // namespace tarn::test
