// Drive letters on Windows through GetDriveTypeA and the runtime library's current drive.
#include "platform/drives_win32.h"

#include <windows.h>

#include <direct.h>

namespace platform::win32 {

namespace {

// An empty card reader or CD-ROM drive would otherwise make the system ask the user to
// insert a disk; the process's own error mode is restored afterwards.
class QuietDriveErrors {
public:
    QuietDriveErrors() : previous_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {
        SetErrorMode(previous_ | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    }
    ~QuietDriveErrors() { SetErrorMode(previous_); }
    QuietDriveErrors(const QuietDriveErrors&) = delete;
    QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

private:
    UINT previous_;
};

} // namespace

int DriveType(const std::string& root) {
    QuietDriveErrors quiet;
    return static_cast<int>(GetDriveTypeA(root.c_str()));
}

void SetCurrentDrive(int drive) {
    if (drive < 0 || drive > 25)
        return;
    QuietDriveErrors quiet;
    (void)_chdrive(drive + 1);
}

int CurrentDrive() {
    return _getdrive() - 1;
}

} // namespace platform::win32
