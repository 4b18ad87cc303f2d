// Win32 error codes as std::error_code, with the system's own texts.
#include "platform/win32_error.h"

#include <windows.h>

#include <cerrno>

#include "platform/wide_text_win32.h"

namespace platform::win32 {

namespace {

// Ties Win32 codes to the standard error machinery: message() fetches the text on demand, and
// default_error_condition() is what a comparison with a std::errc value goes through.
class Win32Category : public std::error_category {
public:
    const char* name() const noexcept override { return "win32"; }

    std::string message(int code) const override {
        return SystemText(static_cast<std::uint32_t>(code));
    }

    // Several codes fold into one condition: ERROR_FILE_EXISTS and ERROR_ALREADY_EXISTS both equal
    // std::errc::file_exists. A code without a case stays in this category and so equals no
    // std::errc value.
    std::error_condition default_error_condition(int code) const noexcept override {
        switch (static_cast<DWORD>(code)) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
            return std::errc::no_such_file_or_directory;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::errc::file_exists;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return std::errc::permission_denied;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return std::errc::device_or_resource_busy;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::errc::no_space_on_device;
        case ERROR_NOT_READY:
        case ERROR_DEV_NOT_EXIST:
            return std::errc::no_such_device;
        case ERROR_DIRECTORY:
            return std::errc::not_a_directory;
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
            return std::errc::invalid_argument;
        default:
            return std::error_condition(code, *this);
        }
    }
};

} // namespace

const std::error_category& ErrorCategory() {
    // Categories are compared by address, so all codes must share this one object; it is built on
    // first use.
    static const Win32Category category;
    return category;
}

std::error_code Error(std::uint32_t code) {
    // A code above 0x7FFFFFFF turns negative here, and message() casts it back to the same 32
    // bits.
    return std::error_code(static_cast<int>(code), ErrorCategory());
}

std::error_code LastError() {
    // Call this straight after the failing call, because a further Win32 call may overwrite the
    // thread's last error.
    return Error(GetLastError());
}

std::string ModuleText(std::uint32_t code, const wchar_t* module) {
    // Wide, then UTF-8: the ANSI text would be in the user's code page.
    DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    HMODULE source = nullptr;
    // GetModuleHandleW finds a module only if it is already loaded and adds no reference, so
    // nothing is freed; otherwise just the system's table is searched.
    if (module != nullptr && (source = GetModuleHandleW(module)) != nullptr)
        flags |= FORMAT_MESSAGE_FROM_HMODULE;
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the function stores a pointer to its own buffer, hence the address and
    // the cast. No arguments are passed, so IGNORE_INSERTS must leave placeholders such as %1
    // alone.
    const DWORD length = FormatMessageW(flags, source, code, 0,
                                        reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    std::string text;
    if (length > 0 && buffer != nullptr)
        text = Utf8FromWide(std::wstring_view(buffer, length));
    // The system allocated the buffer with LocalAlloc, so it is freed here after the text has been
    // copied out.
    if (buffer != nullptr)
        LocalFree(buffer);
    // "Access is denied.\r\n" becomes "Access is denied", so callers can add their own
    // punctuation.
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

std::string SystemText(std::uint32_t code) {
    std::string text = ModuleText(code, nullptr);
    if (text.empty())
        text = "System error " + std::to_string(code);
    return text;
}

} // namespace platform::win32
