/*
 * Writes single lines for the user: errors to stderr after the program's name, results to stdout.
 */
#include "app/command_output.h"

#include <cstdio>

namespace app {

void PrintError(const std::string& text) {
    std::fprintf(stderr, "kinfolio: %s\n", text.c_str());
}

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace app
