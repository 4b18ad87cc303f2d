#include "platform/arguments.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/')
        return path;
    std::string here(256, '\0');
    while (::getcwd(here.data(), here.size()) == nullptr) {
        if (errno != ERANGE)
            return {};
        here.resize(here.size() * 2);
    }
    here.resize(here.find('\0'));
    if (here.empty() || here.back() != '/')
        here += '/';
    return here + path;
}

} // namespace platform
