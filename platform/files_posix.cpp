// Files and folders of POSIX systems through file descriptors, by absolute path; the
// volumes come from the mount table (volumes_posix.cpp).
#include "platform/volumes_posix.h"
#include "platform/filesystem.h"
#include "platform/unique_fd_posix.h"
#include "platform/utf8.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

using posix::UniqueFd;

// Must be called right after the failed call, before anything else can change errno.
std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

// Looks at the mode bits of owner, group and others, not at what this process may do: 0444 is
// read-only, 0644 is not because 0200 remains.
bool IsReadOnly(const struct stat& st) {
    return (st.st_mode & 0222) == 0;
}

// open(2), tried again when a signal interrupts it.
int OpenPath(const std::string& path, int flags, mode_t mode = 0) {
    int fd;
    do
        fd = ::open(path.c_str(), flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

// Files only: a folder, device or pipe is refused (its descriptor's owner closes it).
bool CheckRegular(int fd, std::error_code& ec, struct stat* out = nullptr) {
    // The check is made on the open descriptor, so it speaks of the very file that will be used,
    // whatever the path names by then. The stat result is handed out only on success.
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ec = LastError();
    else if (S_ISDIR(st.st_mode))
        ec = std::make_error_code(std::errc::is_a_directory);
    else if (!S_ISREG(st.st_mode))
        ec = std::make_error_code(std::errc::operation_not_supported);
    else {
        if (out != nullptr)
            *out = st;
        return true;
    }
    return false;
}

// An open file that owns its descriptor: fd_ is valid until Close sets it to -1, and the
// destructor closes what is still open. The operations taking an error code clear it first, so an
// old error never shows through.
class PosixFile : public File {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    std::size_t Read(char* buffer, std::size_t size, std::error_code& ec) override {
        ec.clear();
        // Only an interrupted read is repeated; a short one is returned as it is. A result of 0
        // means the end of the file when ec is clear and a failure when it is set.
        for (;;) {
            ssize_t got = ::read(fd_, buffer, size);
            if (got >= 0)
                return static_cast<std::size_t>(got);
            if (errno != EINTR) {
                ec = LastError();
                return 0;
            }
        }
    }

    bool Write(const char* data, std::size_t size, std::error_code& ec) override {
        ec.clear();
        // The system may take fewer bytes than offered: if it takes 6 of 10, the next turn offers
        // the remaining 4. After a failure, the part already written stays in the file.
        while (size > 0) {
            ssize_t put = ::write(fd_, data, size);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                ec = LastError();
                return false;
            }
            // Without this check, a write that makes no progress would repeat forever.
            if (put == 0) {
                ec = std::make_error_code(std::errc::no_space_on_device);
                return false;
            }
            data += put;
            size -= static_cast<std::size_t>(put);
        }
        return true;
    }

    bool Rewind(std::error_code& ec) override {
        ec.clear();
        if (::lseek(fd_, 0, SEEK_SET) < 0) {
            ec = LastError();
            return false;
        }
        return true;
    }

    bool Resize(std::uint64_t size, std::error_code& ec) override {
        ec.clear();
        // The read and write position doesn't move. After cutting a file to 0, a write without
        // Rewind would begin at the old position and leave a gap of zero bytes before it.
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
            ec = LastError();
            return false;
        }
        return true;
    }

    std::uint64_t Size(std::error_code& ec) override {
        ec.clear();
        struct stat st {};
        // A failure also returns 0, so only ec tells it from an empty file.
        if (::fstat(fd_, &st) != 0) {
            ec = LastError();
            return 0;
        }
        return static_cast<std::uint64_t>(st.st_size);
    }

    bool Flush(std::error_code& ec) override {
        ec.clear();
        if (::fsync(fd_) == 0)
            return true;
        // Some file systems (FUSE ones among them) keep no cache to flush.
        if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP)
            return true;
        ec = LastError();
        return false;
    }

    bool Close(std::error_code& ec) override {
        ec.clear();
        // The descriptor is given up before closing, whatever the result. Its number may be reused
        // at once, and a second close, here or in the destructor, could then hit somebody else's
        // file. Closing twice through this method is harmless and returns true.
        int fd = fd_;
        fd_ = -1;
        // An interrupted close isn't repeated or reported: on Linux the descriptor is already
        // released by then.
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
            ec = LastError();
            return false;
        }
        return true;
    }

    bool SameFileAs(const File& other) const override {
        // A File of another class has no descriptor to compare, so it is never the same.
        const auto* posix = dynamic_cast<const PosixFile*>(&other);
        if (posix == nullptr || fd_ < 0 || posix->fd_ < 0)
            return false;
        struct stat a {};
        struct stat b {};
        // Inode numbers are unique only within one device, so the devices must agree before the
        // inodes mean anything.
        if (::fstat(fd_, &a) != 0 || ::fstat(posix->fd_, &b) != 0 || a.st_dev != b.st_dev)
            return false;
        if (a.st_ino == b.st_ino)
            return true;
        // A volume that ignores letter case may give one file a node per spelling of its
        // name (fusefat does): there the full paths tell, letter case aside.
        if (!posix::IgnoresCase(a.st_dev))
            return false;
        // Both paths must resolve. A file from OpenLocked has no path set, so here it compares as
        // different, and two unresolved paths don't match each other just for both being empty.
        const std::string mine = Resolved(path_), theirs = Resolved(posix->path_);
        return !mine.empty() && !theirs.empty() && LowerAscii(mine) == LowerAscii(theirs);
    }

    // Where the file was opened. Links in it are resolved only when a comparison needs it:
    // doing so for every card written costs a sync of thousands of cards a tenth of its time.
    void SetPath(std::string path) { path_ = std::move(path); }

private:
    static std::string Resolved(const std::string& path) {
        std::string resolved;
        // Given no buffer, realpath allocates the result with malloc, hence the free. A path that
        // no longer resolves gives an empty string.
        if (char* full = path.empty() ? nullptr : ::realpath(path.c_str(), nullptr)) {
            resolved = full;
            std::free(full);
        }
        return resolved;
    }

    int fd_;
    // Used by SameFileAs alone; reads and writes go through fd_ and go on working after a rename.
    std::string path_;
};

// Keeps no state of its own: each call starts from the path it is given, and open files live on in
// the PosixFile objects handed out. Paths reach the system unchanged; drive letters are not
// interpreted here.
class PosixFileSystem : public FileSystem {
public:
    std::vector<std::string> VolumeRoots() override {
        return StorageVolumeOrder(posix::ReadMountTable());
    }

    bool ListFiles(const std::string& path, std::string_view pattern, FileNames& names,
                   std::error_code& ec) override {
        ec.clear();
        names = FileNames();
        DIR* dir = path.empty() ? nullptr : ::opendir(path.c_str());
        if (dir == nullptr) {
            ec = path.empty() ? std::make_error_code(std::errc::no_such_file_or_directory)
                              : LastError();
            return false;
        }
        // This descriptor belongs to dir and is closed by closedir, so it must not be closed
        // separately or used after that.
        const int dirFd = ::dirfd(dir);
        // Asked once per folder, since the answer holds for its entries and spares other file
        // systems the opening of each file.
        const bool fat = posix::IsFatFolder(dirFd);
        for (;;) {
            // readdir returns null both at the end and on an error, and only errno tells them
            // apart. It is cleared on each turn because the checks on the previous entry may have
            // left a value in it.
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr)
                break;
            if (IsPlainFileOf(dirFd, *entry, pattern, fat))
                names.Add(entry->d_name);
        }
        // Read before closedir, which may change errno. After an error, the names gathered so far
        // stay in the list while the result is false.
        if (errno != 0)
            ec = LastError();
        ::closedir(dir);
        return !ec;
    }

    bool ListFolder(const std::string& path, FileNames& names, std::error_code& ec) override {
        ec.clear();
        names = FileNames();
        std::string system;
        if (!ToSystem(path, system, ec))
            return false;
        DIR* dir = ::opendir(system.c_str());
        if (dir == nullptr) {
            ec = LastError();
            return false;
        }
        for (;;) {
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr)
                break;
            // Unlike ListFiles, this takes entries of any kind, subfolders and system files
            // included; only the folder itself and its parent are left out.
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.Add(entry->d_name);
        }
        if (errno != 0)
            ec = LastError();
        ::closedir(dir);
        return !ec;
    }

    bool SameEntry(const std::string& a, const std::string& b) override {
        struct stat x {};
        struct stat y {};
        // Links are followed, so a link and its target are the same entry. If either path can't be
        // reached, the answer is false.
        return Stat(a, x) && Stat(b, y) && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
    }

    // flock: held by the open file, released by the kernel when the process ends.
    std::unique_ptr<File> OpenLocked(const std::string& path, std::error_code& ec) override {
        ec.clear();
        std::string system;
        if (!ToSystem(path, system, ec))
            return nullptr;
        // The file is created when missing, and its contents are left alone when it exists.
        // O_NOFOLLOW makes a symbolic link in its place an error, so the lock isn't taken on a
        // file elsewhere.
        UniqueFd fd(OpenPath(system, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!fd) {
            ec = LastError();
            return nullptr;
        }
        int locked;
        do
            locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR);
        // LOCK_NB returns at once when another open file holds the lock. That case gets its own
        // error code, so that a caller can tell "in use" from a real failure.
        if (locked != 0) {
            ec = errno == EWOULDBLOCK
                     ? std::make_error_code(std::errc::resource_unavailable_try_again)
                     : LastError();
            return nullptr;
        }
        if (!CheckRegular(fd.get(), ec))
            return nullptr;
        // The descriptor passes to the file object, and the lock with it: closing or destroying
        // that object lets the lock go.
        return std::make_unique<PosixFile>(fd.Release());
    }

    bool MakeFolder(const std::string& path, std::error_code& ec) override {
        ec.clear();
        std::string system;
        if (!ToSystem(path, system, ec))
            return false;
        // An existing folder is an error too, and parent folders are not created. The process's
        // umask narrows the mode.
        if (::mkdir(system.c_str(), 0777) != 0) {
            ec = LastError();
            return false;
        }
        return true;
    }

    bool RemoveFolder(const std::string& path) override {
        std::string system;
        // rmdir removes only an empty folder, so contents are never lost here.
        return ToSystem(path, system) && ::rmdir(system.c_str()) == 0;
    }

    bool DeleteFile(const std::string& path) override {
        std::string system;
        struct stat st {};
        // lstat looks at the entry itself: for a symbolic link, the link is removed and its target
        // stays, even when the target is read-only. Folders are left to RemoveFolder.
        if (!ToSystem(path, system) || ::lstat(system.c_str(), &st) != 0 ||
            S_ISDIR(st.st_mode))
            return false;
        // A read-only file stays, as on systems with a read-only attribute; this holds for
        // the superuser too.
        if (S_ISREG(st.st_mode) && IsReadOnly(st))
            return false;
        return ::unlink(system.c_str()) == 0;
    }

    std::string NativePath(const std::string& path) override { return path; }

    std::string SystemRoot() override { return "/"; }

    std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode,
                                   std::error_code& ec) override {
        ec.clear();
        std::string system;
        if (!ToSystem(path, system, ec))
            return nullptr;
        int flags = O_CLOEXEC;
        switch (mode) {
        case OpenMode::Read:
        case OpenMode::ReadShared:
            flags |= O_RDONLY | O_NONBLOCK; // a FIFO must not hold the program up
            break;
        case OpenMode::CreateNew:
            // With O_EXCL, anything already at that name, a symbolic link included, makes the call
            // fail instead of being opened.
            flags |= O_WRONLY | O_CREAT | O_EXCL;
            break;
        case OpenMode::CreateOrOpen: {
            // There is no O_TRUNC, so an existing file keeps its contents. Writing 10 bytes over a
            // file of 50 leaves the last 40 until Resize cuts them off.
            flags |= O_WRONLY | O_CREAT;
            struct stat st {};
            // The mode is checked by hand because the superuser could open a read-only file for
            // writing. A missing file passes this test and is created below.
            if (::stat(system.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsReadOnly(st)) {
                ec = std::make_error_code(std::errc::permission_denied);
                return nullptr;
            }
            break;
        }
        }
        UniqueFd fd(OpenPath(system, flags, 0666));
        if (!fd) {
            ec = LastError();
            return nullptr;
        }
        // The open may have succeeded on a folder or a pipe; this turns it into an error before a
        // File object exists.
        if (!CheckRegular(fd.get(), ec))
            return nullptr;
        auto file = std::make_unique<PosixFile>(fd.Release());
        // Kept so that SameFileAs can compare spellings on volumes that ignore letter case.
        file->SetPath(system);
        return file;
    }

    bool ReplaceFile(const std::string& from, const std::string& to, bool durable,
                     std::error_code& ec) override {
        ec.clear();
        std::string source, target;
        if (!ToSystem(from, source, ec) || !ToSystem(to, target, ec))
            return false;
        struct stat st {};
        // A missing target is fine: the rename then just gives the file its new name.
        if (::lstat(target.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                ec = std::make_error_code(std::errc::is_a_directory);
                return false;
            }
            // rename asks for rights on the folder, not on the file it replaces, so without this
            // check a read-only target would be overwritten.
            if (S_ISREG(st.st_mode) && IsReadOnly(st)) {
                ec = std::make_error_code(std::errc::permission_denied);
                return false;
            }
        }
        // Within one file system the switch is atomic: whoever opens the target gets the old file
        // or the new one, never a part. Across file systems rename fails, and nothing is copied
        // instead.
        if (::rename(source.c_str(), target.c_str()) != 0) {
            ec = LastError();
            return false;
        }
        if (!durable)
            return true;
        // Make the new entry itself durable; file systems that can't sync a folder say so.
        std::size_t slash = target.rfind('/');
        // The slash is kept, so that "/x" gives "/" and not an empty name; "/a/b" gives "/a/". A
        // bare name lies in the current folder.
        std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
        // The rename has already happened, so a failure to open or sync the folder doesn't change
        // the result.
        if (const UniqueFd fd(OpenPath(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC)); fd)
            (void)::fsync(fd.get());
        return true;
    }

    bool RenameToNewName(const std::string& from, const std::string& to,
                         std::error_code& ec) override {
        ec.clear();
        std::string source, target;
        if (!ToSystem(from, source, ec) || !ToSystem(to, target, ec))
            return false;
#ifdef RENAME_NOREPLACE
        // The kernel checks and renames in one step, so an existing target fails with EEXIST and
        // stays untouched, even if it appeared a moment ago.
        if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        // File systems without the flag (FUSE's older protocol among them) say EINVAL.
        if (errno != EINVAL && errno != ENOSYS) {
            ec = LastError();
            return false;
        }
#endif
        if (::rename(source.c_str(), target.c_str()) != 0) {
            ec = LastError();
            return false;
        }
        return true;
    }

    std::string SiblingPath(const std::string& path, const std::string& name) override {
        // The name takes the place of the last component: "/a/b.txt" with "c.txt" gives
        // "/a/c.txt". A path without a slash gives the name alone.
        const std::size_t slash = path.rfind('/');
        return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
    }

    // ---- Writing in place, and volumes -------------------------------------------------
    PathKind KindOf(const std::string& path) override {
        std::string system;
        struct stat st {};
        // Links are followed, so a link to a folder is a Folder, while a dangling link counts as
        // Missing.
        if (!ToSystem(path, system) || ::stat(system.c_str(), &st) != 0)
            return PathKind::Missing;
        if (S_ISREG(st.st_mode))
            return PathKind::File;
        return S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
    }

    std::unique_ptr<File> OpenExistingForWriting(const std::string& path,
                                                 std::error_code& ec) override {
        ec.clear();
        std::string system;
        if (!ToSystem(path, system)) {
            ec = std::make_error_code(std::errc::no_such_device);
            return nullptr;
        }
        // Looked at before opening: opening a device or a pipe can have effects of its own.
        struct stat st {};
        if (::stat(system.c_str(), &st) != 0) {
            ec = LastError();
            return nullptr;
        }
        if (!S_ISREG(st.st_mode)) {
            ec = std::make_error_code(S_ISDIR(st.st_mode) ? std::errc::is_a_directory
                                                          : std::errc::operation_not_supported);
            return nullptr;
        }
        if (IsReadOnly(st)) {
            ec = std::make_error_code(std::errc::permission_denied);
            return nullptr;
        }
        // Without O_CREAT nothing new appears; O_NONBLOCK and the check after opening
        // cover a pipe put in the file's place meanwhile.
        UniqueFd fd;
        do
            fd.Reset(::open(system.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        while (!fd && errno == EINTR);
        if (!fd) {
            ec = LastError();
            return nullptr;
        }
        if (!CheckRegular(fd.get(), ec))
            return nullptr;
        // Non-blocking mode was only needed for the opening; it is switched off so that later
        // writes behave as on any other file. If the flags can't be read, they stay as they are.
        const int flags = ::fcntl(fd.get(), F_GETFL);
        if (flags >= 0)
            (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
        auto file = std::make_unique<PosixFile>(fd.Release());
        file->SetPath(system);
        return file;
    }

    bool OnSameVolume(const std::string& a, const std::string& b) override {
        struct stat x {};
        struct stat y {};
        // Each mounted file system has its own device number, which makes this a test of whether
        // rename could work between the two. Both paths must exist.
        return Stat(a, x) && Stat(b, y) && x.st_dev == y.st_dev;
    }

    bool ReadOnlyVolume(const std::string& path) override {
        std::error_code ec;
        std::string system;
        if (!ToSystem(path, system, ec))
            return false;
        struct statvfs volume {};
        // Tells of the mount, not of the file's own mode bits. A path that can't be examined
        // counts as not read-only, so false is no promise that a write will succeed.
        return ::statvfs(system.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
    }

    bool SyncVolume(const std::string& path, std::error_code& ec) override {
        ec.clear();
        std::string system;
        if (!ToSystem(path, system, ec))
            return false;
        // syncfs takes any descriptor on the volume and writes out the whole file system.
        // O_DIRECTORY means that the path must name a folder; a file's path fails with ENOTDIR.
        const UniqueFd fd(::open(system.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd) {
            ec = LastError();
            return false;
        }
        const bool synced = ::syncfs(fd.get()) == 0;
        if (!synced)
            ec = LastError();
        return synced;
    }

private:
    // The path as the system takes it; an empty one names nothing.
    static bool ToSystem(const std::string& path, std::string& system) {
        system = path;
        return !path.empty();
    }
    static bool ToSystem(const std::string& path, std::string& system, std::error_code& ec) {
        if (ToSystem(path, system))
            return true;
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
        return false;
    }

    // stat(2) of the path, links followed; false when it names nothing reachable.
    static bool Stat(const std::string& path, struct stat& st) {
        return !path.empty() && ::stat(path.c_str(), &st) == 0;
    }

    // A regular file (links followed) whose name matches, and on FAT no system file.
    static bool IsPlainFileOf(int dirFd, const dirent& entry, std::string_view pattern, bool fat) {
        // The tests run from cheap to dear: first the name, then the type from the directory
        // entry, then a stat, and last the opening of the file on FAT.
        const char* name = entry.d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0 ||
            !MatchesFilePattern(name, pattern))
            return false;
        // A regular file needs no further look. Some file systems leave the type unknown, and a
        // link says nothing of its target, so those two are settled by a stat; other types are
        // refused at once.
        if (entry.d_type != DT_REG) {
            if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
                return false;
            struct stat st {};
            // The name is looked up relative to the open folder, and the 0 flag follows links. A
            // dangling link fails here and is left out.
            if (::fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                return false;
        }
        return !(fat && posix::IsSystemEntry(dirFd, name));
    }
};

} // namespace

std::string ReadOnlyVolumeAdvice() {
    return "An iPod formatted for a Mac (Mac OS Extended) is mounted read-only on Linux. To put "
           "contacts on it, restore it with iTunes on Windows, which formats it for Windows "
           "and erases it, then connect it again.";
}

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
    return std::make_unique<PosixFileSystem>();
}

bool IsPlainFileName(const std::string& name) {
    // "." and ".." name folders, so they can't serve as the name of a file.
    if (name.empty() || name == "." || name == "..")
        return false;
    // A name that a drive-letter system would take for a drive ("C:x") is refused too, so
    // that one rule holds on every system.
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':')
        return false;
    // A slash would lead into another folder, and a zero byte would end the name early once it is
    // passed on as a C string: "a\0b" would open "a".
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace platform
