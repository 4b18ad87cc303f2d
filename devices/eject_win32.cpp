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

#include "devices/eject.h"

namespace devices {

namespace {

// The thread of a window application's event loop: a wait there freezes every window.
bool OnWindowsThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && application->inherits("QGuiApplication") &&
           QThread::currentThread() == application->thread();
}

std::string SystemText(DWORD code) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = length > 0 ? std::string(text, length) : "error " + std::to_string(code);
    LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                                message.back() == ' ' || message.back() == '.'))
        message.pop_back();
    return message;
}

class Volume {
public:
    Volume(const std::string& root, HANDLE handle) : root_(root), handle_(handle) {}
    ~Volume() { CloseHandle(handle_); }
    Volume(const Volume&) = delete;
    Volume& operator=(const Volume&) = delete;

    [[noreturn]] void Fail(const std::string& step) const {
        throw EjectError("Can't eject the iPod at \"" + root_ + "\": " + step + ": " +
                         SystemText(GetLastError()) + ".");
    }

    bool Control(DWORD code, void* input = nullptr, DWORD inputSize = 0) const {
        DWORD returned = 0;
        return DeviceIoControl(handle_, code, input, inputSize, nullptr, 0, &returned, nullptr) !=
               0;
    }

    void Flush() const {
        if (!FlushFileBuffers(handle_))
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
    HANDLE handle_;
};

} // namespace

void EjectVolume(const std::string& root) {
    if (root.size() < 2 || root[1] != ':')
        throw EjectError("Can't eject the iPod at \"" + root + "\": it is not a drive letter.");
    const std::string device = std::string("\\\\.\\") + root.substr(0, 2);
    const HANDLE handle =
        CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw EjectError("Can't eject the iPod at \"" + root +
                         "\": the drive could not be opened: " + SystemText(GetLastError()) + ".");
    const Volume volume(root, handle);
    volume.Flush();
    volume.Lock();
    volume.DismountAndEject();
}

} // namespace devices
