// Drive letters for the mounted volumes of a POSIX system, and what the mount table and
// the FAT driver tell of a volume.
#include "platform/drives_posix.h"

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

namespace {

// The path must have passed IsDrivePath, as the first character is read unchecked. Either case
// works: "e:" and "E:" both give 4.
int DriveNumber(const std::string& path) {
    return std::toupper(static_cast<unsigned char>(path[0])) - 'A';
}

} // namespace

bool IsDrivePath(const std::string& path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

std::vector<Mount> ReadMountTable() {
    // If the table can't be read, the text is empty and so is the list; DriveTable then still
    // offers C: and marks the other letters unmounted.
    std::ifstream file("/proc/self/mountinfo");
    std::stringstream text;
    text << file.rdbuf();
    return ParseMountInfo(text.str());
}

int Drives::DriveType(const std::string& root) {
    Refresh();
    if (!IsDrivePath(root))
        return kDriveNoRootDir;
    const DriveTable::Drive* drive = table_.Find(DriveNumber(root));
    if (drive == nullptr || !drive->mounted)
        return kDriveNoRootDir;
    return drive->driveType;
}

void Drives::SetCurrentDrive(int number) {
    Refresh();
    const DriveTable::Drive* drive = table_.Find(number);
    if (drive != nullptr && drive->mounted)
        (void)::chdir(drive->mountPoint.c_str());
}

int Drives::CurrentDrive() {
    Refresh();
    // An unknown current folder comes back empty, lies under no mount point and so falls to C: as
    // well.
    int drive = table_.DriveOf(CurrentFolder());
    return drive < 0 ? DriveTable::kRootDrive : drive;
}

bool Drives::ToSystem(const std::string& path, std::string& system, bool known) {
    if (path.empty())
        return false;
    if (!IsDrivePath(path)) {
        system = path;
        return true;
    }
    Refresh();
    const DriveTable::Drive* drive = table_.Find(DriveNumber(path));
    // A letter that was never given fails even with known, as there is no mount point to map it
    // to.
    if (drive == nullptr || (!drive->mounted && !known))
        return false;
    // With E: on /media/ipod, "E:\Contacts\x" becomes "/Contacts/x", then "Contacts/x", then
    // "/media/ipod/Contacts/x". Leading slashes are dropped so that the join has just one; "E:x"
    // therefore also counts from the drive's top folder.
    std::string rest = path.substr(2);
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    std::size_t start = rest.find_first_not_of('/');
    rest = start == std::string::npos ? std::string() : rest.substr(start);
    system = drive->mountPoint == "/" ? "/" + rest : drive->mountPoint + "/" + rest;
    return true;
}

void Drives::Refresh() {
    table_.Update(ReadMountTable());
}

std::string CurrentFolder() {
    std::string buffer(PATH_MAX, '\0');
    for (;;) {
        // Going through c_str() cuts the string at the terminator, dropping the unused rest of the
        // buffer.
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
            return buffer.c_str();
        if (errno != ERANGE)
            return {};
        // ERANGE means that the path is longer than the buffer, so it doubles until the path fits.
        buffer.resize(buffer.size() * 2);
    }
}

bool IgnoresCase(dev_t device) {
    // Built in the "major:minor" form of the mount table, so that a device from stat can be
    // compared with Mount::device as text.
    const std::string id = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    for (const Mount& mount : ReadMountTable())
        if (mount.device == id)
            return IgnoresLetterCase(mount);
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
    // Opened without blocking, so that a pipe of that name can't stall a folder listing.
    int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    std::uint32_t attributes = 0;
    // The request fails where the file system doesn't know it, and the entry then counts as an
    // ordinary one.
    bool system = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0 &&
                  (attributes & (ATTR_SYS | ATTR_VOLUME)) != 0;
    ::close(fd);
    return system;
#else
    return false;
#endif
}

} // namespace platform::posix
