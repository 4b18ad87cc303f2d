#pragma once
// Where the program's settings are kept, under the current user's root: the scheme and the
// card encoding share the key.

namespace appearance {

inline constexpr const char* kSettingsKey = "\\Software\\Quillmere Software\\Kinfolio";

} // namespace appearance
