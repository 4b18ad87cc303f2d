// The terminal's echo turned off with termios while the line is read.
#include "platform/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace platform {

std::optional<std::string> ReadHiddenLine(const std::string& prompt) {
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    termios saved{};
    const bool haveMode = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (haveMode) {
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    // Shown once the echo is off, so nothing typed after it can be seen.
    std::cerr << prompt << std::flush;
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (haveMode)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    if (!read)
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace platform
