#pragma once
// Errors of the Win32 layer: GetLastError codes as std::error_code. Their message() is the
// system's own text, and they compare equal to the portable conditions
// (std::errc::file_exists, std::errc::permission_denied...) that the store looks for. The one
// place where a Win32 code becomes words: the platform's files, the secret store, the eject
// and WinHTTP all say the system's text through it.

#include <cstdint>
#include <string>
#include <system_error>

namespace platform::win32 {

const std::error_category& ErrorCategory();

// The error of a Win32 code.
std::error_code Error(std::uint32_t code);
// GetLastError's error.
std::error_code LastError();
// The system's text for a Win32 code, in UTF-8, without the trailing full stop and line end;
// "System error CODE" where the system has none.
std::string SystemText(std::uint32_t code);
// The text of a code of a system library (module: "winhttp.dll", whose codes the system's
// own table lacks), else the system's, as SystemText; empty where neither has one.
std::string ModuleText(std::uint32_t code, const wchar_t* module);

} // namespace platform::win32
