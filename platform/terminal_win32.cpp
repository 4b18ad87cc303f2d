// The console's echo turned off while the line is read; the line read as UTF-16 and handed on
// as UTF-8.
#include "platform/terminal.h"

#include <windows.h>

#include <iostream>

#include "platform/wide_text_win32.h"

namespace platform {

std::optional<std::string> ReadHiddenLine(const std::string& prompt) {
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    DWORD saved = 0;
    if (input == INVALID_HANDLE_VALUE || !GetConsoleMode(input, &saved))
        return std::nullopt;
    SetConsoleMode(input, (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
    std::cerr << prompt << std::flush;
    std::wstring line;
    wchar_t buffer[256];
    DWORD count = 0;
    bool ended = false;
    while (!ended && ReadConsoleW(input, buffer, 256, &count, nullptr) && count > 0) {
        line.append(buffer, count);
        ended = line.find(L'\n') != std::wstring::npos;
    }
    SetConsoleMode(input, saved);
    std::cerr << "\n";
    if (!ended)
        return std::nullopt;
    line.erase(line.find_first_of(L"\r\n"));
    return Utf8FromWide(line);
}

} // namespace platform
