// Program parts as DLLs.
#include "platform/program_part.h"

#include <windows.h>

#include "platform/win32_error.h"

namespace platform {

namespace {

// The running executable's folder, with a trailing "\"; empty when the system won't say.
std::string ExecutableFolder() {
    char self[MAX_PATH];
    const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return {};
    const std::string path(self, length);
    return path.substr(0, path.find_last_of("\\/") + 1);
}

// A path from a drive's root ("C:\..."), the current drive's root ("\...") or a share.
bool IsRooted(const std::string& path) {
    return (path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) ||
           (!path.empty() && (path[0] == '\\' || path[0] == '/'));
}

} // namespace

ProgramPartEntry LoadProgramPart(const std::string& path, const char* entryName,
                                 std::string& error) {
    const std::string file = IsRooted(path) ? path : ExecutableFolder() + path;
    HMODULE module = ::LoadLibraryA(file.c_str());
    if (module == nullptr) {
        error = file + ": " + win32::SystemText(::GetLastError());
        return nullptr;
    }
    FARPROC entry = ::GetProcAddress(module, entryName);
    if (entry == nullptr) {
        error = file + ": " + entryName + ": " + win32::SystemText(::GetLastError());
        return nullptr;
    }
    return reinterpret_cast<ProgramPartEntry>(reinterpret_cast<void*>(entry));
}

} // namespace platform
