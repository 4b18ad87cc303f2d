#pragma once
// Errors of the Win32 layer: GetLastError codes as std::error_code. Their message() is the
// system's own text (FormatMessageA), and they compare equal to the portable conditions
// (std::errc::file_exists, std::errc::permission_denied...) that the store looks for.

#include <cstdint>
#include <string>
#include <system_error>

namespace platform::win32 {

const std::error_category& ErrorCategory();

// The error of a Win32 code.
std::error_code Error(std::uint32_t code);
// GetLastError's error.
std::error_code LastError();
// The system's text for a Win32 code, without the trailing full stop and line end.
std::string SystemText(std::uint32_t code);

} // namespace platform::win32
