#pragma once
// The system's font configuration, as this process sees it. Standard C++ types only.

#include <string>

namespace platform {

// Loads the system's font configuration for this process with one folder of fonts added, so
// that its faces resolve like the system's own, through the font caches, without each file
// being read and parsed at start-up. Call once, before anything has used a font. False when
// the folder is missing or the configuration could not be loaded; nothing changes then.
bool AddFontFolder(const std::string& folder);

} // namespace platform
