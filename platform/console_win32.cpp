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

bool InputIsTerminal() {
    // A console's input handle answers GetConsoleMode; a file's or a pipe's does not.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

} // namespace platform
