#pragma once
// The operating-system services the contact store relies on. Standard C++ types only, so
// that one interface serves the POSIX implementation and the Win32 one.
//
// Paths may use drive letters ("E:\Contacts\"): the store works with drive roots as the
// iPod's own world knows them. Where the system has no drive letters, the implementation
// keeps a table of drive letters for the mounted volumes and maps such paths onto it.
// A bare name is resolved against the process's current directory.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Drive-type code of a CD-ROM drive; every other code is treated alike.
inline constexpr int kDriveCdrom = 5;

class FileSystem {
public:
    virtual ~FileSystem() = default;

    // Drive-type code of a root such as "C:\" (GetDriveTypeA codes).
    virtual int DriveType(const std::string& root) = 0;
    // Makes drive 0 (A) .. 25 (Z) current; when it can't be entered, nothing changes.
    virtual void SetCurrentDrive(int drive) = 0;
    // Number of the current drive, 0 for A.
    virtual int CurrentDrive() = 0;

    // True when the path names an existing folder; false also when it can't be read.
    virtual bool DirectoryExists(const std::string& path) = 0;
    // Makes the folder the current directory; false when that fails (nothing changes).
    virtual bool SetCurrentDir(const std::string& path) = 0;
    // Names of the entries of the current directory matching a "*.ext"-style pattern, in
    // the file system's order, letter case ignored. Plain, read-only and hidden files are
    // included; folders, system files and volume labels are not. Empty when the search fails.
    virtual std::vector<std::string> FindFiles(const std::string& pattern) = 0;
    // Deletes a file; false when it could not be deleted.
    virtual bool DeleteFile(const std::string& path) = 0;

    // The path as the system spells it, for messages and for the save dialog.
    virtual std::string NativePath(const std::string& path) = 0;
};

// The process's implementation (the one of this system unless a test replaced it).
FileSystem& fileSystem();
// Replaces the implementation for tests; nullptr restores the system's own.
void setFileSystem(FileSystem* replacement);

// Removes the last "." of a name and everything after it; a name without "." stays whole.
std::string CutExtension(const std::string& name);

// Order of contact names: the user's locale collation without regard to letter case, the
// same on every call (byte order of the case-folded text in the C locale). <0, 0, >0.
int CompareNames(const std::string& a, const std::string& b);

} // namespace platform
