#pragma once
// The operating-system services the contact store relies on. Standard C++ types only, so
// that one interface serves the POSIX implementation and the Win32 one.
//
// Paths are absolute, as the system spells them ("E:\Contacts\x.vcf" on Windows,
// "/media/IPOD/Contacts/x.vcf" elsewhere); nothing here reads or changes the process's
// current directory.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// An open file. Every operation reports failure through its error code (the system's error,
// whose message() is the system's own text). The destructor closes without reporting;
// call Close to learn whether the last writes reached the file.
class File {
public:
    virtual ~File() = default;
    // Reads up to size bytes at the current position; the count read, 0 at the end.
    virtual std::size_t Read(char* buffer, std::size_t size, std::error_code& ec) = 0;
    // Writes every byte at the current position; false (and ec) when not all were written.
    virtual bool Write(const char* data, std::size_t size, std::error_code& ec) = 0;
    // Moves the position to the start.
    virtual bool Rewind(std::error_code& ec) = 0;
    // Cuts or extends the file to size bytes.
    virtual bool Resize(std::uint64_t size, std::error_code& ec) = 0;
    // Current length in bytes.
    virtual std::uint64_t Size(std::error_code& ec) = 0;
    // Hands the written bytes to the device and waits until it holds them.
    virtual bool Flush(std::error_code& ec) = 0;
    // Closes the file; false when the system reports that earlier writes failed.
    virtual bool Close(std::error_code& ec) = 0;
    // True when both are open on the one file, whatever paths were used to open them.
    virtual bool SameFileAs(const File& other) const = 0;
};

// What a path names, symbolic links followed.
enum class PathKind {
    Missing, // nothing, or nothing that can be looked at (the path's folders can't be read)
    File,    // a regular file
    Folder,
    Other,   // a device, pipe, socket: anything that is neither
};

enum class OpenMode {
    Read,         // an existing file, for reading, held from any other opener
    ReadShared,   // an existing file, for reading, others may read it too (none may change it)
    CreateNew,    // a file that must not exist yet, for writing
    CreateOrOpen, // an existing file as it is, or a new empty one, for writing
};

// File names read from a folder, end to end in one buffer: a folder of many files costs a
// few allocations, not one per name.
class FileNames {
public:
    // Adds a name at the end; std::length_error past 4 GiB of names in all.
    void Add(std::string_view name);
    std::size_t size() const { return ends_.size(); }
    bool empty() const { return ends_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::uint32_t start = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(bytes_).substr(start, ends_[i] - start);
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        const_iterator() = default;
        const_iterator(const FileNames* names, std::size_t at) : names_(names), at_(at) {}
        std::string_view operator*() const { return (*names_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++at_;
            return before;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }

    private:
        const FileNames* names_ = nullptr;
        std::size_t at_ = 0;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    std::string bytes_;
    std::vector<std::uint32_t> ends_; // where each name ends in bytes_
};

// The file system as each system implements it: a core of virtual calls, one implementation
// per system (files_posix.cpp, files_win32.cpp) and the tests' in-memory one, and the helpers
// that follow from the core, written once here.
class FileSystem {
public:
    virtual ~FileSystem() = default;

    // The roots of the mounted volumes an iPod may be on, in the order they are searched,
    // each ending in a separator. Windows: the drive letters C to Z that can be read now,
    // where a CD-ROM drive counts only when it holds the current directory and no lower
    // letter counts (anything else would spin it up); elsewhere: the mount table read once,
    // the root file system first, then the volumes under the removable-media folders, then
    // the rest, each in path order.
    virtual std::vector<std::string> VolumeRoots() = 0;

    // The plain files of the folder at path whose names match a "*.ext"-style pattern, in
    // the file system's order, letter case ignored, symbolic links followed. Read-only and
    // hidden files are included; folders, devices, system files and volume labels are not.
    // False and ec (the system's reason) when the folder can't be read.
    virtual bool ListFiles(const std::string& path, std::string_view pattern, FileNames& names,
                           std::error_code& ec) = 0;
    // The names of every entry of the folder at path, whatever it is (files, folders, system
    // files), in the file system's order, without looking at any entry itself: one read of
    // the folder. False and ec (the system's reason) when the folder can't be read.
    virtual bool ListFolder(const std::string& path, FileNames& names, std::error_code& ec) = 0;
    // True when both paths, symbolic links followed, name one and the same file or folder;
    // false when either is missing or can't be looked at.
    virtual bool SameEntry(const std::string& a, const std::string& b) = 0;
    // Opens the file at path for writing, creating it when missing, and holds it for this
    // process alone until the File is destroyed or the process ends, however it ends.
    // nullptr and ec: resource_unavailable_try_again while another process holds it.
    virtual std::unique_ptr<File> OpenLocked(const std::string& path, std::error_code& ec) = 0;
    // Deletes a file; false when it could not be deleted.
    virtual bool DeleteFile(const std::string& path) = 0;
    // Makes a new, empty folder; false and ec (file_exists when the name is taken) otherwise.
    virtual bool MakeFolder(const std::string& path, std::error_code& ec) = 0;
    // Removes an empty folder; false when it can't be (not empty, missing, not a folder).
    virtual bool RemoveFolder(const std::string& path) = 0;

    // The path as the system spells it, for messages and for the save dialog.
    virtual std::string NativePath(const std::string& path) = 0;
    // The first folder of a save dialog: the system drive's root ("C:\", "/").
    virtual std::string SystemRoot() = 0;

    // ---- Files ----------------------------------------------------------------------------
    // Opens a file; nullptr (and ec) on failure. Writing never goes through a read-only
    // file: CreateOrOpen on one fails.
    virtual std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode,
                                           std::error_code& ec) = 0;
    // Puts the file from in place of the file to in one step: to is either its old or its
    // new self, never missing or partial. A read-only or missing-folder target fails; from
    // stays then as it was. Durable: the new entry is on the disk when it returns; otherwise
    // it goes there with the next SyncVolume (many files replaced, one wait).
    virtual bool ReplaceFile(const std::string& from, const std::string& to, bool durable,
                             std::error_code& ec) = 0;
    // Gives the file from the name to, where nothing was when the caller looked: the target
    // is not looked at first. Where the system can refuse atomically (Windows; Linux file
    // systems that know RENAME_NOREPLACE) a name that is taken after all fails with
    // file_exists; elsewhere a file that appeared since is replaced and a folder fails.
    // Not durable until the next SyncVolume.
    virtual bool RenameToNewName(const std::string& from, const std::string& to,
                                 std::error_code& ec) = 0;
    // The path of a file named name in the folder that holds path.
    virtual std::string SiblingPath(const std::string& path, const std::string& name) = 0;

    // ---- Writing in place, and volumes ---------------------------------------------------
    // What the path names now, symbolic links followed.
    virtual PathKind KindOf(const std::string& path) = 0;
    // Opens an existing regular file (symbolic links followed to it) for writing at its
    // start, its content, mode and owner as they are (the caller Resizes it); never
    // creates one and never blocks. nullptr and ec: no_such_file_or_directory when
    // nothing is there, is_a_directory for a folder, operation_not_supported for a device,
    // pipe or socket (nothing is opened then), permission_denied for a read-only file.
    virtual std::unique_ptr<File> OpenExistingForWriting(const std::string& path,
                                                         std::error_code& ec) = 0;
    // True when both paths, symbolic links followed, lie on one volume (one device); false
    // when either is missing or can't be looked at.
    virtual bool OnSameVolume(const std::string& a, const std::string& b) = 0;
    // Writes out to the disk everything written so far to the volume that holds the folder
    // at path; false (and ec) when that fails. Lets many small files be written without a
    // flush each and made durable at once.
    virtual bool SyncVolume(const std::string& path, std::error_code& ec) = 0;
    // True when the volume that holds path takes no writes at all: mounted read-only or
    // write-protected. False when that can't be told (a missing path).
    virtual bool ReadOnlyVolume(const std::string& path) = 0;

    // ---- Built on the core, the same for every system ---------------------------------------
    // True when the path names an existing folder; false also when it can't be read.
    bool DirectoryExists(const std::string& path) { return KindOf(path) == PathKind::Folder; }
    // True when the path names an existing regular file (not a folder, device or pipe).
    bool FileExists(const std::string& path) { return KindOf(path) == PathKind::File; }
    // The whole content of a file, opened with ReadShared; false (and ec, content empty) when
    // it can't be opened or read.
    bool ReadWholeFile(const std::string& path, std::string& content, std::error_code& ec);
};

// What a user can do about a read-only iPod on this system, in a sentence or two.
std::string ReadOnlyVolumeAdvice();

// This system's own implementation, made by the program's entry and handed to what needs one.
// It holds no state: any number may exist at once.
std::unique_ptr<FileSystem> MakeSystemFileSystem();

// True when name is one file name of this system's folders: no folder separator, no drive,
// neither "." nor "..", not empty.
bool IsPlainFileName(const std::string& name);

// True when the name matches a pattern of "*" (any run of characters) and "?" (any one),
// the letter case of ASCII letters ignored.
bool MatchesFilePattern(std::string_view name, std::string_view pattern);

// Removes the last "." of a name and everything after it; a name without "." stays whole.
std::string CutExtension(const std::string& name);

// Order of contact names: the user's locale collation without regard to letter case, the
// same on every call (byte order of the case-folded text in the C locale). <0, 0, >0.
int CompareNames(const std::string& a, const std::string& b);

// The sort key of a name: for names a and b with keys ka and kb, ka.compare(kb) (bytes
// unsigned, a prefix first) has the sign of CompareNames(a, b). Sorting many names by keys
// made once each is far cheaper than comparing them pair by pair. Exact in locales that
// order by code point; under a locale's collation rules, characters the rules ignore may
// weigh otherwise in keys, so check the result with CompareNames. False (and no key) for a
// name with bytes that are no text in the user's encoding under such rules.
bool NameSortKey(const std::string& name, std::string& key);
// True when the user's locale orders by code point, where keys order exactly as
// CompareNames does and need no check.
bool NameSortKeysAreExact();

} // namespace platform
