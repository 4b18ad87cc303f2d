#include "platform/arguments.h"

#include "platform/wide_text_win32.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

namespace platform {

// argv holds the arguments in the ANSI code page, where a name the code page lacks is lost;
// the command line itself is UTF-16.
std::vector<std::string> ProgramArguments(int, char**) {
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(Utf8FromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

std::string AbsolutePath(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path);
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return {};
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length)
        return {};
    full.resize(written);
    return Utf8FromWide(full);
}

std::string ExecutableFolder() {
    std::wstring self(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
        if (length == 0)
            return {};
        if (length < self.size()) {
            self.resize(length);
            break;
        }
        self.resize(self.size() * 2);
    }
    self.resize(self.find_last_of(L"\\/") + 1);
    return Utf8FromWide(self);
}

} // namespace platform
