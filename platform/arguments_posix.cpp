/*
 * Passes on argv, the current directory and the /proc/self/exe link as plain bytes, never decoded.
 */
#include "platform/arguments.h"

#include <cerrno>
#include <climits>
#include <unistd.h>

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    // With argc 0 the range is empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    std::string here(256, '\0');
    // ERANGE means the buffer is too short: 256 bytes become 512, then 1024.
    while (::getcwd(here.data(), here.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        here.resize(here.size() * 2);
    }
    here.resize(here.find('\0'));
    // In the root, "a" becomes "/a", not "//a".
    if (here.empty() || here.back() != '/')
        here += '/';
    return here + path;
}

std::string ExecutableFolder() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    // readlink ends its text with no null, so the length bounds it.
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace platform
