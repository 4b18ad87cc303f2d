/*
 * Turns the text of the kernel's mount table into records, then picks from them the folders to
 * search, in order. Parsing drops only lines with too few fields, so pseudo file systems are still
 * among its records; they are filtered out when the search order is built, which applies the
 * volume, location and disc tests. The functions read no files and share no changing state.
 */
#include "platform/mount_table.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace platform {

namespace {

// A backslash and three digits become one byte, read as octal: "\040" gives 0*64 + 4*8 + 0 = 32, a
// space. A backslash with fewer digits after it is copied as it stands.
std::string Unescape(const std::string& field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() &&
            std::isdigit(static_cast<unsigned char>(field[i + 1])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 2])) &&
            std::isdigit(static_cast<unsigned char>(field[i + 3]))) {
            out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                                     (field[i + 3] - '0'));
            i += 3;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The character after the folder must be "/", so "/media" covers "/media/usb" but not
// "/mediafiles". The root is handled apart because it already ends in the separator.
bool IsUnder(const std::string& path, const std::string& folder) {
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

bool IsOpticalDisc(const Mount& mount) {
    return mount.type == "iso9660" || mount.type == "udf";
}

} // namespace

std::vector<Mount> ParseMountInfo(const std::string& text) {
    std::vector<Mount> mounts;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> before;
        std::string field;
        bool separated = false;
        while (fields >> field) {
            // The number of fields before the lone "-" varies, so the type and source are found by
            // it and not by position. In "40 25 8:17 / /media/usb rw shared:5 - vfat /dev/sdb1
            // rw", before[2] is "8:17" and before[4] is "/media/usb".
            if (field == "-") {
                separated = true;
                break;
            }
            before.push_back(field);
        }
        std::string type, source;
        if (!separated || before.size() < 5 || !(fields >> type))
            continue;
        fields >> source;
        // Escapes are undone only after the split: a space decoded earlier would cut a mount point
        // in two.
        mounts.push_back(Mount{Unescape(before[4]), Unescape(type), Unescape(source), before[2]});
    }
    return mounts;
}

bool IsStorageVolume(const Mount& mount) {
    static const std::set<std::string> pseudo = {
        "proc",          "sysfs",    "cgroup",     "cgroup2",         "devpts",      "devtmpfs",
        "debugfs",       "tracefs",  "securityfs", "pstore",          "bpf",         "mqueue",
        "hugetlbfs",     "configfs", "fusectl",    "binfmt_misc",     "autofs",      "efivarfs",
        "rpc_pipefs",    "nsfs",     "tmpfs",      "ramfs",           "squashfs",    "selinuxfs",
        "nfsd",          "overlay",  "devfs",      "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs",
        "fuse.snapfuse", "none"};
    if (pseudo.count(mount.type))
        return false;
    for (const char* internal : {"/proc", "/sys", "/dev", "/snap"})
        if (IsUnder(mount.mountPoint, internal))
            return false;
    if (IsUnder(mount.mountPoint, "/run") && !IsUnder(mount.mountPoint, "/run/media"))
        return false;
    return !mount.mountPoint.empty() && mount.mountPoint[0] == '/';
}

bool IsRemovableLocation(const std::string& mountPoint) {
    for (const char* folder : {"/media", "/run/media", "/mnt", "/Volumes"})
        if (IsUnder(mountPoint, folder))
            return true;
    return false;
}

bool IgnoresLetterCase(const Mount& mount) {
    static const std::set<std::string> insensitive = {
        "vfat", "msdos", "exfat", "fuse.exfat", "fuse.fusefat", "hfsplus", "fuse.hfsfuse"};
    return insensitive.count(mount.type) != 0;
}

std::vector<std::string> StorageVolumeOrder(const std::vector<Mount>& mounts) {
    // The top mount of each folder (a later mount on the same folder hides an earlier one).
    std::vector<const Mount*> volumes;
    for (const auto& mount : mounts) {
        if (mount.mountPoint == "/" || !IsStorageVolume(mount))
            continue;
        // Optical discs still take part here: a disc mounted over a volume takes its entry, and
        // the folder is then dropped with the disc.
        auto same = std::find_if(volumes.begin(), volumes.end(), [&](const Mount* m) {
            return m->mountPoint == mount.mountPoint;
        });
        if (same != volumes.end())
            *same = &mount;
        else
            volumes.push_back(&mount);
    }
    // An optical disc holds no iPod, and looking at one may spin it up.
    volumes.erase(std::remove_if(volumes.begin(), volumes.end(),
                                 [](const Mount* m) { return IsOpticalDisc(*m); }),
                  volumes.end());
    // "/data", "/mnt/a" and "/media/b" come out as "/media/b", "/mnt/a", "/data".
    std::stable_sort(volumes.begin(), volumes.end(), [](const Mount* a, const Mount* b) {
        const bool ra = IsRemovableLocation(a->mountPoint), rb = IsRemovableLocation(b->mountPoint);
        if (ra != rb)
            return ra;
        return a->mountPoint < b->mountPoint;
    });
    // The root was skipped above, so it appears once, and it is there even when the table is
    // empty.
    std::vector<std::string> order{"/"};
    for (const Mount* mount : volumes)
        order.push_back(mount->mountPoint + "/");
    return order;
}

} // namespace platform
