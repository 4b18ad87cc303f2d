#pragma once
// Asking the user at the terminal the program runs in. Standard C++ types only.

#include <optional>
#include <string>

namespace platform {

// Writes prompt to stderr and reads one line from standard input without showing what is
// typed (a password). nullopt when standard input is no terminal, or it ended before a line.
std::optional<std::string> ReadHiddenLine(const std::string& prompt);

} // namespace platform
