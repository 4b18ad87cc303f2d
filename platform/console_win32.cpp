// The console of the program's starter, for a program of the Windows subsystem (windows
// without a console of their own, so that none flashes up when it is started from the Start
// menu).
#include "platform/console.h"

#include <windows.h>

#include <cstdio>

namespace platform {

namespace {

bool Goes(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

} // namespace

void UseStartingConsole() {
    const bool out = Goes(STD_OUTPUT_HANDLE), err = Goes(STD_ERROR_HANDLE);
    if ((out && err) || !::AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    if (!out)
        (void)std::freopen("CONOUT$", "w", stdout);
    if (!err)
        (void)std::freopen("CONOUT$", "w", stderr);
}

} // namespace platform
