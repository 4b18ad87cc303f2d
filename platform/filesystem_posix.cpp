// The file system of POSIX systems: drive letters from the mount table, files through
// file descriptors, names collated with the user's locale.
#include "platform/drive_table.h"
#include "platform/filesystem.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <fstream>
#include <langinfo.h>
#include <locale.h>
#include <sstream>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#endif

namespace platform {

namespace {

// Call it right after the failed system call, since any later call may overwrite errno. The
// generic category makes the code comparable with std::errc values.
std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

// The letter goes through unsigned char because isalpha is undefined for negative values, which a
// byte above 0x7F can be where char is signed.
bool IsDrivePath(const std::string& path) {
    return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// Goes by the mode bits alone, not by what the caller may do: 0444 has no write bit for anybody
// and counts as read-only, while 0644 keeps the owner's bit and doesn't.
bool IsReadOnly(const struct stat& st) {
    return (st.st_mode & 0222) == 0;
}

// Owns its descriptor: the destructor closes it unless Close has already done so and left -1 in
// fd_.
class PosixFile : public File {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override {
        if (fd_ >= 0)
            ::close(fd_);
    }

    // Returns what one read call gives, which may be less than size; 0 with a clear ec is the end
    // of the file, 0 with ec set is a failure. Only an interruption by a signal is retried.
    std::size_t Read(char* buffer, std::size_t size, std::error_code& ec) override {
        ec.clear();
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
        while (size > 0) {
            // The system may take only part of the data, so the loop moves on by what was taken:
            // of 100 bytes with 60 written, the next turn offers the last 40. After a failure the
            // part already written stays in the file.
            ssize_t put = ::write(fd_, data, size);
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                ec = LastError();
                return false;
            }
            // Zero bytes taken with no error would repeat forever, so it is reported as a full
            // device.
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

    // The position for reading and writing stays where it was. After cutting a file to 0, call
    // Rewind before writing, or the new data starts at the old position with a gap of zeros before
    // it.
    bool Resize(std::uint64_t size, std::error_code& ec) override {
        ec.clear();
        if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
            ec = LastError();
            return false;
        }
        return true;
    }

    // Asks the descriptor, so the position doesn't move. A result of 0 is an empty file only if ec
    // is clear.
    std::uint64_t Size(std::error_code& ec) override {
        ec.clear();
        struct stat st {};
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
        // fd_ is given up before the close, so that neither a second Close nor the destructor
        // closes a number the system may have handed out again. For the same reason an interrupted
        // close isn't retried: Linux has released the descriptor by then, and it counts as closed.
        // Closing twice succeeds.
        int fd = fd_;
        fd_ = -1;
        if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
            ec = LastError();
            return false;
        }
        return true;
    }

    // Two files are the same when device and inode agree, whatever names they were opened by, so
    // hard links to one file match. A closed file, one that fstat fails on or another kind of File
    // matches nothing.
    bool SameFileAs(const File& other) const override {
        const auto* posix = dynamic_cast<const PosixFile*>(&other);
        if (posix == nullptr || fd_ < 0 || posix->fd_ < 0)
            return false;
        struct stat a {};
        struct stat b {};
        if (::fstat(fd_, &a) != 0 || ::fstat(posix->fd_, &b) != 0 || a.st_dev != b.st_dev)
            return false;
        if (a.st_ino == b.st_ino)
            return true;
        // A volume that ignores letter case may give one file a node per spelling of its
        // name (fusefat does): there the full paths tell, letter case aside.
        return !path_.empty() && !posix->path_.empty() && IgnoresCase(a.st_dev) &&
               LowerAscii(path_) == LowerAscii(posix->path_);
    }

    // Where the file was opened, with links resolved; empty when unknown.
    void SetPath(std::string path) { path_ = std::move(path); }

private:
    // Folds A-Z only and leaves other bytes alone, so spellings that differ in the case of an
    // accented letter still count as different paths.
    static std::string LowerAscii(std::string text) {
        for (char& c : text)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return text;
    }

    static bool IgnoresCase(dev_t device);

    int fd_;
    // Set by OpenFile and used only by SameFileAs; when empty, only the inode comparison can find
    // a match.
    std::string path_;
};

// True when the mounted volume of the device ignores letter case in names (FAT and the like).
bool PosixFile::IgnoresCase(dev_t device) {
    std::ifstream file("/proc/self/mountinfo");
    std::string line;
    // Written as the third field of a mountinfo line has it, such as "8:17". If the table can't be
    // read, no line matches and the volume counts as one that heeds case.
    const std::string id = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string mountId, parentId, majorMinor, field;
        fields >> mountId >> parentId >> majorMinor;
        if (majorMinor != id)
            continue;
        // The number of optional fields before the lone "-" varies, so they are skipped by that
        // mark and not by count. In "40 25 8:17 / /media/x rw shared:5 - vfat /dev/sdb1 rw" the
        // loop stops at "-" and the next field read is "vfat".
        while (fields >> field && field != "-") {
        }
        std::string type;
        fields >> type;
        for (const char* insensitive :
             {"vfat", "msdos", "exfat", "fuse.exfat", "fuse.fusefat", "hfsplus", "fuse.hfsfuse"})
            if (type == insensitive)
                return true;
        // The first line of the device settles it: further mounts of the same device have the same
        // type.
        return false;
    }
    return false;
}

class PosixFileSystem : public FileSystem {
public:
    int DriveType(const std::string& root) override {
        // The table is read anew before each lookup, so that volumes mounted or removed since the
        // last call are seen.
        Refresh();
        if (!IsDrivePath(root))
            return kDriveNoRootDir;
        const DriveTable::Drive* drive = table_.Find(DriveNumber(root));
        // The table can still hold a drive that is no longer mounted; here it counts as missing,
        // just like a letter never given.
        if (drive == nullptr || !drive->mounted)
            return kDriveNoRootDir;
        return drive->driveType;
    }

    void SetCurrentDrive(int number) override {
        Refresh();
        const DriveTable::Drive* drive = table_.Find(number);
        // Changes the folder of the whole process, on which relative paths and FindFiles depend.
        // An unknown or unmounted drive, or a failing chdir, leaves the folder as it was without
        // any sign to the caller.
        if (drive != nullptr && drive->mounted)
            (void)::chdir(drive->mountPoint.c_str());
    }

    int CurrentDrive() override {
        Refresh();
        int drive = table_.DriveOf(CurrentFolder());
        // Numbers count from A as 0, so 2 is C: the answer when the table has no drive for the
        // current folder.
        return drive < 0 ? 2 : drive;
    }

    bool DirectoryExists(const std::string& path) override {
        std::string system;
        if (!ToSystem(path, system))
            return false;
        struct stat st {};
        return ::stat(system.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }

    bool SetCurrentDir(const std::string& path) override {
        std::string system;
        return ToSystem(path, system) && ::chdir(system.c_str()) == 0;
    }

    // Searches the current folder only, so SetCurrentDir has to come first. Names come back in the
    // order the system lists them, not sorted, and a folder that can't be opened gives the same
    // empty list as one without matches.
    std::vector<std::string> FindFiles(const std::string& pattern) override {
        std::vector<std::string> names;
        DIR* dir = ::opendir(".");
        if (dir == nullptr)
            return names;
        int dirFd = ::dirfd(dir);
        bool fat = false;
#ifdef __linux__
        struct statfs fs {};
        fat = ::fstatfs(dirFd, &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
#endif
        while (dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                continue;
            if (!MatchesFilePattern(name, pattern))
                continue;
            // The type in the entry usually spares a stat call. Links and entries of unknown type
            // are looked up with links followed: a link to a regular file is listed, a broken one
            // or one to a folder isn't.
            if (entry->d_type != DT_REG) {
                if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
                    continue;
                struct stat st {};
                if (::fstatat(dirFd, name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                    continue;
            }
            // Comes last because it has to open the file; entries the cheaper tests drop never get
            // that far.
            if (fat && IsSystemFile(dirFd, name))
                continue;
            names.emplace_back(name);
        }
        ::closedir(dir);
        return names;
    }

    bool DeleteFile(const std::string& path) override {
        std::string system;
        if (!ToSystem(path, system))
            return false;
        struct stat st {};
        // lstat looks at the link itself, as unlink removes the link itself: a link can be deleted
        // even when the file it points to is read-only.
        if (::lstat(system.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            return false;
        // A read-only file stays, as on systems with a read-only attribute; this holds for
        // the superuser too.
        if (S_ISREG(st.st_mode) && IsReadOnly(st))
            return false;
        return ::unlink(system.c_str()) == 0;
    }

    std::string NativePath(const std::string& path) override {
        std::string system;
        if (IsDrivePath(path)) {
            // Drives no longer mounted are accepted too, so a path can still be shown after its
            // volume is gone. A letter the table doesn't know gives the path back unchanged.
            if (!ToSystem(path, system, true))
                return path;
            return system;
        }
        if (!path.empty() && path[0] == '/')
            return path;
        std::string here = CurrentFolder();
        if (here.empty())
            return path;
        // At the root, joining with another slash would give "//x" instead of "/x".
        return here == "/" ? "/" + path : here + "/" + path;
    }

    std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode,
                                   std::error_code& ec) override {
        ec.clear();
        std::string system;
        if (!ToSystem(path, system)) {
            // ToSystem also refuses an empty path, so that too ends up as no_such_device.
            ec = std::make_error_code(std::errc::no_such_device);
            return nullptr;
        }
        // Keeps the descriptor from passing to programs that this process starts.
        int flags = O_CLOEXEC;
        switch (mode) {
        case OpenMode::Read:
            flags |= O_RDONLY | O_NONBLOCK; // a FIFO must not hold the program up
            break;
        case OpenMode::CreateNew:
            // With O_EXCL an existing name makes the open fail, so no other program can slip a
            // file in between a test and the creation.
            flags |= O_WRONLY | O_CREAT | O_EXCL;
            break;
        case OpenMode::CreateOrOpen: {
            // Without O_TRUNC the old content stays. A caller that writes less than was there must
            // cut the rest off with Resize.
            flags |= O_WRONLY | O_CREAT;
            struct stat st {};
            // The open alone wouldn't refuse the superuser, so the mode bits are tested first, as
            // in DeleteFile and ReplaceFile. If stat fails, as it does for a new file, the open
            // decides.
            if (::stat(system.c_str(), &st) == 0 && S_ISREG(st.st_mode) && IsReadOnly(st)) {
                ec = std::make_error_code(std::errc::permission_denied);
                return nullptr;
            }
            break;
        }
        }
        // Opened again when a signal interrupts. The mode 0666 matters only when the file is
        // created, and the process's umask narrows it.
        int fd;
        do
            fd = ::open(system.c_str(), flags, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            ec = LastError();
            return nullptr;
        }
        // CheckRegular has already closed fd when it refuses; closing it here again could hit a
        // descriptor that another thread just opened.
        if (!CheckRegular(fd, ec))
            return nullptr;
        auto file = std::make_unique<PosixFile>(fd);
        // Resolved now, because a relative path would mean something else after a change of
        // folder. If it fails, the file is still good and only its path stays unknown. The buffer
        // comes from malloc and has to be freed.
        if (char* resolved = ::realpath(system.c_str(), nullptr)) {
            file->SetPath(resolved);
            std::free(resolved);
        }
        return file;
    }

    bool ReadWholeFile(const std::string& path, std::string& content,
                       std::error_code& ec) override {
        ec.clear();
        content.clear();
        std::string system;
        if (!ToSystem(path, system)) {
            ec = std::make_error_code(std::errc::no_such_device);
            return false;
        }
        int fd;
        do
            fd = ::open(system.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            ec = LastError();
            return false;
        }
        struct stat st {};
        // Hands back the file's data from its own fstat, and closes fd when it refuses.
        if (!CheckRegular(fd, ec, &st))
            return false;
        // The size is a hint: read on until the end, whatever it says.
        std::size_t capacity = static_cast<std::size_t>(st.st_size) + 1;
        // One byte more than the told size lets a file of that size end without growing the
        // buffer: told 10, there is room for 11, a read brings 10, and the short-read test below
        // ends the loop. The extra byte also keeps an empty file's buffer from having size 0,
        // which doubling could never enlarge.
        content.resize(capacity);
        std::size_t used = 0;
        for (;;) {
            // Reached only when the file holds more than the told size. A read into no room would
            // return 0 and look like the end.
            if (used == content.size())
                content.resize(content.size() * 2);
            ssize_t got = ::read(fd, content.data() + used, content.size() - used);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                ec = LastError();
                ::close(fd);
                // A failure leaves no partial content behind for the caller to mistake for the
                // file.
                content.clear();
                return false;
            }
            if (got == 0)
                break;
            used += static_cast<std::size_t>(got);
            // A short read once the whole told size is in is the end: spare the extra call.
            if (used < content.size() && used >= static_cast<std::size_t>(st.st_size))
                break;
        }
        ::close(fd);
        // Drops the unused room, so the string is exactly as long as the data.
        content.resize(used);
        return true;
    }

    bool FileExists(const std::string& path) override {
        std::string system;
        if (!ToSystem(path, system))
            return false;
        struct stat st {};
        return ::stat(system.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }

    // The rename swaps the target in one step: others see either the old file or the new one,
    // never a missing or half-written one. It fails when the two paths lie on different file
    // systems. If the target is a link, the link itself is replaced.
    bool ReplaceFile(const std::string& from, const std::string& to, std::error_code& ec) override {
        ec.clear();
        std::string source, target;
        if (!ToSystem(from, source) || !ToSystem(to, target)) {
            ec = std::make_error_code(std::errc::no_such_device);
            return false;
        }
        struct stat st {};
        if (::lstat(target.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) {
                ec = std::make_error_code(std::errc::is_a_directory);
                return false;
            }
            // rename asks for rights to the folder, not to the file it replaces, so a read-only
            // target would be lost without this test. A target that lstat can't find skips both
            // tests.
            if (S_ISREG(st.st_mode) && IsReadOnly(st)) {
                ec = std::make_error_code(std::errc::permission_denied);
                return false;
            }
        }
        if (::rename(source.c_str(), target.c_str()) != 0) {
            ec = LastError();
            return false;
        }
        // Make the new entry itself durable; file systems that can't sync a folder say so.
        std::size_t slash = target.rfind('/');
        // The slash is kept so that a file at the root gives "/" and not an empty name: "/a/b"
        // gives "/a/", "/b" gives "/", and "b" alone means the current folder.
        std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
        int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            (void)::fsync(fd);
            ::close(fd);
        }
        // The rename has already taken place, so a folder that couldn't be opened or synced
        // doesn't turn the result into a failure.
        return true;
    }

    std::string SiblingPath(const std::string& path, const std::string& name) override {
        std::string system = path;
        // When the drive is unknown, ToSystem leaves its output alone and the path stays as given.
        // With known set, a removed volume still yields a sibling path.
        if (IsDrivePath(path))
            ToSystem(path, system, true);
        std::size_t slash = system.rfind('/');
        // "/a/b.txt" with "c.txt" gives "/a/c.txt"; a path without a slash gives the bare name,
        // which lies in the current folder.
        return slash == std::string::npos ? name : system.substr(0, slash + 1) + name;
    }

private:
    // Files only: a folder, device or pipe is refused (and fd closed).
    static bool CheckRegular(int fd, std::error_code& ec, struct stat* out = nullptr) {
        // On success fd stays open and remains the caller's. On refusal the error is stored before
        // fd is closed, since close may change errno.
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
        ::close(fd);
        return false;
    }

    // Expects a path that passed IsDrivePath. Either case gives the same number: "e:" and "E:" are
    // both 4.
    static int DriveNumber(const std::string& path) {
        return std::toupper(static_cast<unsigned char>(path[0])) - 'A';
    }

    static std::string CurrentFolder() {
        // PATH_MAX is only a first guess, as a folder can lie deeper; ERANGE doubles the buffer
        // and tries again. Other failures, such as a current folder that has been deleted, give an
        // empty string.
        std::string buffer(PATH_MAX, '\0');
        for (;;) {
            // Returning through c_str() cuts the string at its terminator and drops the rest of
            // the buffer.
            if (::getcwd(buffer.data(), buffer.size()) != nullptr)
                return buffer.c_str();
            if (errno != ERANGE)
                return {};
            buffer.resize(buffer.size() * 2);
        }
    }

    // Reads the whole mount table as it is now and lets table_ take it in. Pointers from Find are
    // fetched after this call and used before the next one.
    void Refresh() {
        std::ifstream file("/proc/self/mountinfo");
        std::stringstream text;
        text << file.rdbuf();
        table_.Update(ParseMountInfo(text.str()));
    }

    // Maps "E:\Contacts\x" onto the drive's mount point; other paths are the system's
    // own. With known, a drive that is no longer mounted still maps to where it was.
    bool ToSystem(const std::string& path, std::string& system, bool known = false) {
        // Each refusal leaves system untouched, which SiblingPath relies on.
        if (path.empty())
            return false;
        if (!IsDrivePath(path)) {
            // Backslashes stay as they are here, since in a POSIX name they are ordinary
            // characters; only drive paths have them turned into slashes.
            system = path;
            return true;
        }
        Refresh();
        const DriveTable::Drive* drive = table_.Find(DriveNumber(path));
        if (drive == nullptr || (!drive->mounted && !known))
            return false;
        std::string rest = path.substr(2);
        for (char& c : rest)
            if (c == '\\')
                c = '/';
        // Leading slashes go, so "E:x" and "E:\x" map alike. With E: at /media/usb,
        // "E:\Contacts\x" becomes "/Contacts/x", then "Contacts/x", and ends as
        // "/media/usb/Contacts/x"; "E:" alone gives "/media/usb/".
        std::size_t start = rest.find_first_not_of('/');
        rest = start == std::string::npos ? std::string() : rest.substr(start);
        system = drive->mountPoint == "/" ? "/" + rest : drive->mountPoint + "/" + rest;
        return true;
    }

    static bool IsSystemFile([[maybe_unused]] int dirFd, [[maybe_unused]] const char* name) {
#ifdef __linux__
        // The attributes can only be asked through an open descriptor. A file that can't be
        // opened, or whose attributes can't be read, counts as an ordinary one and stays in the
        // list.
        int fd = ::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            return false;
        std::uint32_t attributes = 0;
        bool system = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &attributes) == 0 &&
                      (attributes & (ATTR_SYS | ATTR_VOLUME)) != 0;
        ::close(fd);
        return system;
#else
        return false;
#endif
    }

    // Lives as long as the file system object, so a drive that was mounted earlier can still be
    // found when ToSystem is called with known.
    DriveTable table_;
};

// The collation of contact names, fixed at its first use from the user's environment.
class NameCollation {
public:
    NameCollation() {
        // A locale object of its own, so the program's global locale neither affects it nor is
        // changed. newlocale fails when the environment names a locale that isn't installed; "C"
        // then takes its place.
        locale_ = ::newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (locale_ == static_cast<locale_t>(0))
            locale_ = ::newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
#ifdef __GLIBC__
        // No collation rules (C, POSIX, C.UTF-8): the order is that of the code points.
        // (The item is glibc's and an enumerator, not a macro that #ifdef could see.)
        // The item is a 32-bit word handed back in a pointer: its upper half means nothing.
        codePointOrder_ = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(
                              ::nl_langinfo_l(_NL_COLLATE_NRULES, locale_))) == 0;
#endif
    }

    // Returns -1, 0 or 1. Case is folded first, so 0 doesn't mean equal bytes: "Ann" and "ann"
    // compare as 0.
    int Compare(const std::string& a, const std::string& b) const {
        // In a locale that orders by code point, ASCII names need no conversion.
        if (codePointOrder_ && IsAscii(a) && IsAscii(b)) {
            std::size_t n = std::min(a.size(), b.size());
            // These locales fold A-Z only: inline, without a call per letter.
            const auto fold = [](char c) {
                const auto u = static_cast<unsigned char>(c);
                return u >= 'A' && u <= 'Z' ? u + ('a' - 'A') : static_cast<int>(u);
            };
            for (std::size_t i = 0; i < n; ++i) {
                int x = fold(a[i]);
                int y = fold(b[i]);
                if (x != y)
                    return x < y ? -1 : 1;
            }
            // With all shared letters alike, the shorter name comes first: "Ann" before "anna".
            return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
        }
        // One name outside ASCII sends both this way. Folded leaves no zero character inside the
        // text, so the comparison, which stops at the first zero, sees the whole name.
        std::wstring wa = Folded(a), wb = Folded(b);
        int result = ::wcscoll_l(wa.c_str(), wb.c_str(), locale_);
        return result < 0 ? -1 : result > 0 ? 1 : 0;
    }

    // Bytes that order as Compare does when compared as unsigned bytes, a key that is a
    // prefix of another coming first.
    bool CodePointOrder() const { return codePointOrder_; }

    // False when no key is known to order the name exactly as Compare does.
    bool Key(const std::string& name, std::string& key) const {
        key.clear();
        // The same folding as in Compare's ASCII branch, so comparing keys byte by byte gives
        // Compare's order. When Key returns false, key is left empty.
        if (codePointOrder_ && IsAscii(name)) {
            key = name;
            for (char& c : key)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            return true;
        }
        const std::wstring folded = Folded(name);
        if (codePointOrder_) {
            // UTF-8's way of writing code points keeps their order, and ASCII names as they are.
            key.reserve(folded.size() + 8);
            for (wchar_t c : folded)
                AppendCodePoint(key, static_cast<std::uint32_t>(c));
            return true;
        }
        // Bytes that are no text in the locale stand in as low surrogates, which glibc's
        // wcsxfrm and wcscoll do not weigh alike.
        for (wchar_t c : folded)
            if (c >= 0xDC00 && c <= 0xDCFF)
                return false;
        // The first size is a guess, 36 weights for 5 letters. wcsxfrm_l returns the length it
        // needs without the terminator; if that doesn't fit, the buffer's content can't be used
        // and the call is repeated with exactly enough room.
        std::wstring weights(folded.size() * 4 + 16, L'\0');
        std::size_t length = ::wcsxfrm_l(weights.data(), folded.c_str(), weights.size(), locale_);
        if (length >= weights.size()) {
            weights.assign(length + 1, L'\0');
            length = ::wcsxfrm_l(weights.data(), folded.c_str(), weights.size(), locale_);
        }
        key.reserve(length * 4);
        for (std::size_t i = 0; i < length; ++i) {
            // Weights compare as wcscmp compares them (signed); big-endian with the sign bit
            // flipped compares alike byte by byte.
            const auto w = static_cast<std::uint32_t>(weights[i]) ^ 0x80000000u;
            // The highest byte goes first so that the first differing byte decides. Weight 1
            // becomes 80 00 00 01 and weight -1 becomes 7F FF FF FF, which sorts before it as the
            // signed values do.
            key.push_back(static_cast<char>(w >> 24));
            key.push_back(static_cast<char>(w >> 16));
            key.push_back(static_cast<char>(w >> 8));
            key.push_back(static_cast<char>(w));
        }
        return true;
    }

private:
    static void AppendCodePoint(std::string& out, std::uint32_t c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }

    static bool IsAscii(const std::string& text) {
        for (char c : text)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        return true;
    }

    // Wide text in lower case; a byte that the encoding doesn't know stands for itself in
    // the low surrogates, so that every name has one text and the order stays total.
    std::wstring Folded(const std::string& text) const {
        std::wstring wide;
        wide.reserve(text.size());
        // mbrtowc takes no locale argument, so the thread's locale is switched for the loop and
        // must be put back before returning.
        locale_t previous = ::uselocale(locale_);
        std::mbstate_t state{};
        const char* p = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            wchar_t c = 0;
            std::size_t used = std::mbrtowc(&c, p, left, &state);
            if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) ||
                used == 0) {
                // An invalid byte, a character cut off at the end and a zero byte all come here: a
                // lone 0xC3 becomes 0xDCC3, a zero byte 0xDC00. Just one byte is consumed and the
                // state is reset, since after an error it can't be carried on; the following byte
                // is then tried afresh.
                wide.push_back(static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(*p)));
                state = std::mbstate_t{};
                used = 1;
            } else {
                wide.push_back(static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), locale_)));
            }
            p += used;
            left -= used;
        }
        ::uselocale(previous);
        return wide;
    }

    locale_t locale_;
    // Stays false without glibc, so there each name takes the wide-character way.
    bool codePointOrder_ = false;
};

} // namespace

namespace detail {
FileSystem& SystemFileSystem() {
    // Built on the first call and shared by all callers, together with its drive table.
    static PosixFileSystem system;
    return system;
}
} // namespace detail

// A drive prefix is refused because ToSystem would lead "C:x" to another folder. A zero byte is
// refused because system calls would see the name end there. A backslash passes, being an ordinary
// character in a POSIX name.
bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || IsDrivePath(name))
        return false;
    return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

namespace {
const NameCollation& Collation() {
    static const NameCollation collation;
    return collation;
}
} // namespace

int CompareNames(const std::string& a, const std::string& b) {
    return Collation().Compare(a, b);
}

// On false the caller has to order that name with CompareNames; keys of other names remain valid
// among themselves.
bool NameSortKey(const std::string& name, std::string& key) {
    return Collation().Key(name, key);
}

// When true, NameSortKey succeeds for every name, since both ways that Key takes in code point
// order return true.
bool NameSortKeysAreExact() {
    return Collation().CodePointOrder();
}

} // namespace platform
