// Program parts through the dynamic loader.
#include "platform/program_part.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

namespace platform {

namespace {

// The running executable's folder, with a trailing "/"; empty when the system won't say.
std::string ExecutableFolder() {
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return {};
    // readlink writes no terminating zero, so the string is built from the returned length.
    const std::string path(self, static_cast<std::size_t>(length));
    return path.substr(0, path.rfind('/') + 1);
}

} // namespace

ProgramPartEntry LoadProgramPart(const std::string& path, const char* entryName,
                                 std::string& error) {
    // A relative path is taken from the executable's folder, not the current directory; if that
    // folder is unknown, the path goes to dlopen as given.
    const std::string file = !path.empty() && path[0] == '/' ? path : ExecutableFolder() + path;
    void* module = ::dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (module == nullptr) {
        // dlerror clears its message once read, so it is called a single time and the result kept.
        const char* why = ::dlerror();
        error = why != nullptr ? why : file + ": can't be loaded";
        return nullptr;
    }
    void* entry = ::dlsym(module, entryName);
    if (entry == nullptr) {
        const char* why = ::dlerror();
        error = why != nullptr ? why : file + ": no " + entryName;
        return nullptr;
    }
    // The module is left open, since closing it could unload the code the returned entry points
    // to.
    return reinterpret_cast<ProgramPartEntry>(entry);
}

} // namespace platform
