#pragma once
// A folder's path ready for a name to be appended. Standard C++ only.

#include <string>

namespace platform {

// The folder's path with a separator at its end, of the kind the path uses: "\" for a path
// written with backslashes only, "/" otherwise.
inline std::string WithSeparator(const std::string& path) {
    if (path.empty() || path.back() == '/' || path.back() == '\\')
        return path;
    const bool backslashes =
        path.find('\\') != std::string::npos && path.find('/') == std::string::npos;
    return path + (backslashes ? '\\' : '/');
}

} // namespace platform
