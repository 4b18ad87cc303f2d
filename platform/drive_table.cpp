/*
 * Turns mount table text into drive letters and maps paths back to them. ParseMountInfo makes one
 * Mount per well-formed line; DriveTable::Update filters them with IsStorageVolume, classifies
 * them with TypeCode and merges them into drives_, the one state kept between calls. Find and
 * DriveOf only read that array, so they answer as of the last Update, and before the first one
 * they find nothing. A slot's index is the letter's number, and a slot once filled is never
 * emptied.
 */
#include "platform/drive_table.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace platform {

namespace {

// Each backslash with three digits becomes one byte, read as octal: "\040" gives 0*64 + 4*8 + 0 =
// 32, a space. A backslash without three digits after it is copied as it stands.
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

// Compares whole path components: "/media/usb" is under "/media", but "/media2" is not, since the
// character after the prefix must be a slash. A folder counts as under itself.
bool IsUnder(const std::string& path, const std::string& folder) {
    // The root already ends in the slash that the general test looks for one place later, so
    // "/home" would fail there.
    if (folder == "/")
        return !path.empty() && path[0] == '/';
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

int TypeCode(const std::string& type, const std::string& mountPoint) {
    static const std::set<std::string> cdrom = {"iso9660", "udf"};
    static const std::set<std::string> remote = {
        "nfs",  "nfs4",       "cifs",           "smb3",      "smbfs",       "9p",    "afs",
        "ceph", "fuse.sshfs", "fuse.glusterfs", "glusterfs", "fuse.rclone", "davfs", "fuse.s3fs"};
    // The file system type decides before the location does: an NFS share mounted under /mnt is
    // remote, not removable.
    if (cdrom.count(type))
        return kDriveCdrom;
    if (remote.count(type))
        return kDriveRemote;
    if (IsRemovableLocation(mountPoint))
        return kDriveRemovable;
    return kDriveFixed;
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
        // A varying number of optional fields may stand before the "-", so the type and source can
        // be found only by looking for that separator, not by position.
        while (fields >> field) {
            if (field == "-") {
                separated = true;
                break;
            }
            before.push_back(field);
        }
        std::string type, source;
        // Index 4, the mount point, is the highest one read below, hence at least five fields. A
        // line without them, the separator or a type is skipped; a missing source just stays
        // empty.
        if (!separated || before.size() < 5 || !(fields >> type))
            continue;
        fields >> source;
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
    // Desktop systems mount removable media under /run/media, so that folder is let through while
    // the rest of /run is not.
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

void DriveTable::Update(const std::vector<Mount>& mounts) {
    // The top mount of each folder (a later mount on the same folder hides an earlier one).
    std::vector<Mount> volumes;
    const Mount* root = nullptr;
    for (const auto& mount : mounts) {
        // The root is taken before the storage filter, so that a system running from an overlay or
        // squashfs still has its C:.
        if (mount.mountPoint == "/") {
            root = &mount;
            continue;
        }
        if (!IsStorageVolume(mount))
            continue;
        auto same = std::find_if(volumes.begin(), volumes.end(),
                                 [&](const Mount& m) { return m.mountPoint == mount.mountPoint; });
        if (same != volumes.end())
            *same = mount;
        else
            volumes.push_back(mount);
    }
    // Everything counts as gone until this pass finds it again; the slots stay filled, which is
    // what reserves their letters.
    for (auto& drive : drives_)
        if (drive)
            drive->mounted = false;

    drives_[kRootDrive] =
        Drive{"/", root != nullptr ? root->type : std::string(), true, kDriveFixed};

    // The order only matters for mount points without a letter yet: they take the free slots in
    // turn, so a new /media/usb comes before a new /data.
    std::stable_sort(volumes.begin(), volumes.end(), [](const Mount& a, const Mount& b) {
        bool ra = IsRemovableLocation(a.mountPoint), rb = IsRemovableLocation(b.mountPoint);
        if (ra != rb)
            return ra;
        return a.mountPoint < b.mountPoint;
    });
    for (const auto& mount : volumes) {
        Drive now{mount.mountPoint, mount.type, true, TypeCode(mount.type, mount.mountPoint)};
        auto known =
            std::find_if(drives_.begin() + kRootDrive + 1, drives_.end(),
                         [&](const auto& d) { return d && d->mountPoint == mount.mountPoint; });
        // The folder alone identifies a drive; another volume mounted there takes over the letter
        // with its own type.
        if (known != drives_.end()) {
            **known = now;
            continue;
        }
        auto free = std::find_if(drives_.begin() + kRootDrive + 1, drives_.end(),
                                 [](const auto& d) { return !d.has_value(); });
        // Slots 3 to 25 give 23 letters. Once they are all given, a further volume gets none and
        // its paths fall to the drive of a folder above it.
        if (free != drives_.end())
            *free = now;
    }
}

const DriveTable::Drive* DriveTable::Find(int drive) const {
    if (drive < 0 || drive >= kDriveCount || !drives_[static_cast<std::size_t>(drive)])
        return nullptr;
    return &*drives_[static_cast<std::size_t>(drive)];
}

int DriveTable::DriveOf(const std::string& path) const {
    int best = -1;
    std::size_t bestLength = 0;
    for (int i = 0; i < kDriveCount; ++i) {
        const Drive* drive = Find(i);
        if (drive == nullptr || !drive->mounted || !IsUnder(path, drive->mountPoint))
            continue;
        // For "/mnt/usb/x", both "/" (length 1) and "/mnt/usb" (length 8) hold the path, and the
        // longer one wins.
        if (best < 0 || drive->mountPoint.size() > bestLength) {
            best = i;
            bestLength = drive->mountPoint.size();
        }
    }
    return best;
}

} // namespace platform
