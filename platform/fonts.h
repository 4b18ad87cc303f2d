#pragma once
// The system's font configuration, as this process sees it. Standard C++ types only.

#include <string>

namespace platform {

// The folder of the faces the layouts are drawn in, for where the system lacks them, with a
// trailing separator, in UTF-8: Wine's font package on POSIX systems, the "fonts" folder
// beside the executable on Windows (the installer and the .zip put them there).
std::string ProgramFontFolder();

// Loads the system's font configuration for this process with one folder of fonts added, so
// that its faces resolve like the system's own, through the font caches, without each file
// being read and parsed at start-up. Call once, before anything has used a font. False when
// the folder is missing or the configuration could not be loaded, and always on Windows,
// where the faces are registered file by file; nothing changes then.
bool AddFontFolder(const std::string& folder);

} // namespace platform
