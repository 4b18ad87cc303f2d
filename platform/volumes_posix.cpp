// What the mount table and the FAT driver tell of a POSIX system's volumes.
#include "platform/volumes_posix.h"

#include "platform/unique_fd_posix.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

namespace platform::posix {

std::vector<Mount> ReadMountTable() {
    // The table is streamed to its end, since procfs gives no usable file size to read by; if it
    // cannot be opened, the parser gets an empty text.
    std::ifstream file("/proc/self/mountinfo");
    std::stringstream text;
    text << file.rdbuf();
    return ParseMountInfo(text.str());
}

bool IgnoresCase(dev_t device) {
    // The table writes a device as decimal major:minor, such as "8:1", so the number is put in
    // that form and compared as text.
    const std::string id = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (const Mount& mount : ReadMountTable())
        if (mount.device == id)
            return IgnoresLetterCase(mount);
    // A device that is not in the table counts as heeding letter case.
    return false;
}

bool IsFatFolder([[maybe_unused]] int dirFd) {
#ifdef __linux__
    struct statfs fs {};
    return ::fstatfs(dirFd, &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
#else
    return false;
#endif
}

bool IsSystemEntry([[maybe_unused]] int dirFd, [[maybe_unused]] const char* name) {
#ifdef __linux__
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a FIFO.
    const UniqueFd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd)
        return false;
    std::uint32_t attributes = 0;
    // The request also fails where the file system does not know it, which gives false like an
    // entry with neither bit.
    return ::ioctl(fd.get(), FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0 &&
           (attributes & (ATTR_SYS | ATTR_VOLUME)) != 0;
#else
    return false;
#endif
}

} // namespace platform::posix
