// The drive letters discovery searches, through GetDriveTypeA and the current drive.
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

std::vector<std::string> SearchedDriveRoots() {
    QuietDriveErrors quiet;
    const int current = _getdrive() - 1;
    std::vector<std::string> roots;
    for (int drive = 2; drive < 26; ++drive) { // A: and B: are floppy letters: never asked
        const std::string root{static_cast<char>('A' + drive), ':', '\\'};
        const UINT type = GetDriveTypeA(root.c_str());
        if (type == DRIVE_NO_ROOT_DIR ||
            (type == DRIVE_CDROM && (drive != current || !roots.empty())))
            continue;
        // A drive that can't be read now (an empty card reader) is no candidate.
        if (type != DRIVE_CDROM && GetFileAttributesA(root.c_str()) == INVALID_FILE_ATTRIBUTES)
            continue;
        roots.push_back(root);
    }
    return roots;
}

} // namespace platform::win32
