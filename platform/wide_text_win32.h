#pragma once
// The program's text (UTF-8) and Windows's wide strings (UTF-16), for the Win32 calls that
// take and give names and text as wide strings. Windows only.

#include <string>
#include <string_view>

namespace platform {

// Bytes that are no UTF-8 become U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

} // namespace platform
