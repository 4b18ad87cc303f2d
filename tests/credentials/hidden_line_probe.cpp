// Reads one hidden line (platform::ReadHiddenLine) and says what came: "line:<text>" or "none".
#include "platform/terminal.h"

#include <iostream>

int main() {
    const std::optional<std::string> line = platform::ReadHiddenLine("Password: ");
    std::cout << (line ? "line:" + *line : std::string("none")) << std::endl;
    return 0;
}
