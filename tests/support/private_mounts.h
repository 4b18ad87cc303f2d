#pragma once
// Real changes of the mount table, kept to the test: the process enters a mount namespace of its
// own and mounts a small tmpfs there, which is what the program's volume watch reacts to. Linux
// and root only; Enter says why not elsewhere.

#include <sched.h>
#include <sys/mount.h>

#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

class PrivateMounts {
public:
    // Moves the whole process into a private mount namespace; false with the reason where the
    // system does not allow it (not root).
    static bool Enter(QString& why) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why = QStringLiteral("no private mount namespace: %1").arg(std::strerror(errno));
            return false;
        }
        return true;
    }

    ~PrivateMounts() {
        if (mounted_)
            ::umount2(folder_.path().toLocal8Bit().constData(), MNT_DETACH);
    }

    // A volume comes (a tmpfs on a folder of the test's own); false when it could not be mounted.
    bool Mount() {
        mounted_ = ::mount("kinfolio-test", folder_.path().toLocal8Bit().constData(), "tmpfs", 0,
                           "size=64k") == 0;
        return mounted_;
    }
    // ...and goes.
    bool Unmount() {
        if (!mounted_ || ::umount2(folder_.path().toLocal8Bit().constData(), 0) != 0)
            return false;
        mounted_ = false;
        return true;
    }

private:
    QTemporaryDir folder_;
    bool mounted_ = false;
};
