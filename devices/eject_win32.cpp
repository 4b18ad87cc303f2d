// Ejecting a drive letter as Windows' own Safely Remove does for a disk: cache written out,
// the volume locked (refused while any file on it is open), dismounted, then the medium
// ejected. Blocking, on whatever thread calls; the retries while the volume is busy wait on
// worker threads only, never on the windows' own thread.

#include <windows.h>
// After windows.h.
#include <winioctl.h>

#include <QCoreApplication>
#include <QThread>
#include <string>
#include <utility>

#include "devices/eject.h"
#include "platform/unique_handle_win32.h"
#include "platform/win32_error.h"

namespace devices {

namespace {

// The thread of a window application's event loop: a wait there freezes every window.
bool OnWindowsThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && application->inherits("QGuiApplication") &&
           QThread::currentThread() == application->thread();
}

using platform::win32::SystemText;

class Volume {
public:
    Volume(const std::string& root, platform::win32::UniqueHandle handle)
        : root_(root), handle_(std::move(handle)) {}

    [[noreturn]] void Fail(const std::string& step) const {
        throw EjectError("Can't eject the iPod at \"" + root_ + "\": " + step + ": " +
                         SystemText(GetLastError()) + ".");
    }

    bool Control(DWORD code, void* input = nullptr, DWORD inputSize = 0) const {
        DWORD returned = 0;
        return DeviceIoControl(handle_.get(), code, input, inputSize, nullptr, 0, &returned, nullptr) !=
               0;
    }

    void Flush() const {
        if (!FlushFileBuffers(handle_.get()))
            Fail("its cache could not be written out");
    }

    void Lock() const {
        // Others may hold a file open for a moment (an indexer, a virus scanner): a few tries,
        // where waiting between them freezes no window.
        const int attempts = OnWindowsThread() ? 1 : 10;
        for (int attempt = 0; attempt < attempts; ++attempt) {
            if (attempt > 0)
                Sleep(300);
            if (Control(FSCTL_LOCK_VOLUME))
                return;
            if (GetLastError() != ERROR_ACCESS_DENIED && GetLastError() != ERROR_SHARING_VIOLATION)
                break;
        }
        if (GetLastError() == ERROR_ACCESS_DENIED || GetLastError() == ERROR_SHARING_VIOLATION)
            throw EjectError("The iPod at \"" + root_ +
                             "\" is in use and can't be ejected; close the programs and windows "
                             "that use files on it and try again.");
        Fail("the volume could not be locked");
    }

    void DismountAndEject() const {
        if (!Control(FSCTL_DISMOUNT_VOLUME))
            Fail("the volume could not be dismounted");
        PREVENT_MEDIA_REMOVAL allow{FALSE};
        Control(IOCTL_STORAGE_MEDIA_REMOVAL, &allow, sizeof allow);
        if (!Control(IOCTL_STORAGE_EJECT_MEDIA))
            Fail("the drive did not eject");
    }

private:
    std::string root_;
    platform::win32::UniqueHandle handle_;
};

} // namespace

void EjectVolume(const std::string& root) {
    if (root.size() < 2 || root[1] != ':')
        throw EjectError("Can't eject the iPod at \"" + root + "\": it is not a drive letter.");
    const std::string device = std::string("\\\\.\\") + root.substr(0, 2);
    platform::win32::UniqueHandle handle(
        CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!handle)
        throw EjectError("Can't eject the iPod at \"" + root +
                         "\": the drive could not be opened: " + SystemText(GetLastError()) + ".");
    const Volume volume(root, std::move(handle));
    volume.Flush();
    volume.Lock();
    volume.DismountAndEject();
}

} // namespace devices
