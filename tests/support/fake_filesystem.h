#pragma once
// An in-memory FileSystem with drive letters, folders and files, for tests: drives of any
// type that can be entered or not (an empty card reader), case-insensitive names as on FAT
// and Windows, file attributes, a log of the drive queries, and injected write failures.
//
// Paths are spelt the Windows way: "E:\Contacts\Jane Doe.vcf", "\" for the current
// drive's root, bare names against the current directory; "/" is taken as "\".

#include "platform/filesystem.h"

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform::testing {

// Drive-type codes, GetDriveTypeA's: what the in-memory drives are.
inline constexpr int kDriveNoRootDir = 1;
inline constexpr int kDriveRemovable = 2;
inline constexpr int kDriveFixed = 3;
inline constexpr int kDriveRemote = 4;
inline constexpr int kDriveCdrom = 5;


struct FakeAttributes {
    bool readOnly = false;
    bool hidden = false;
    bool system = false;
};

class FakeFileSystem : public FileSystem {
public:
    FakeFileSystem();
    ~FakeFileSystem() override;

    // ---- Setting up -------------------------------------------------------------------
    // Adds drive letter ('C'..'Z', also 'A', 'B') of a type; a drive that can't be entered
    // has no medium: it can't be made current and its folders don't exist.
    void AddDrive(char letter, int type = kDriveFixed, bool enterable = true);
    // Inserts or takes out the medium of a drive; its content stays for the next insertion.
    void SetEnterable(char letter, bool enterable);
    // Takes a drive away altogether with its content (an unplugged device).
    void RemoveDrive(char letter);
    // Makes the drive current whatever its type or medium, as the process may start there.
    void ForceCurrentDrive(char letter);
    // Creates a folder and its missing parents.
    void AddFolder(const std::string& path);
    // Creates or replaces a file; its folder and the folder's parents are created.
    void AddFile(const std::string& path, const std::string& content = {},
                 FakeAttributes attributes = {});
    void SetAttributes(const std::string& path, FakeAttributes attributes);
    // Puts a folder and everything under it on a volume of its own, as a symbolic link to
    // another device makes it look from its drive.
    void PlaceOnOtherVolume(const std::string& folder);
    // Holds the file at path locked as another process would (see OpenLocked), or lets it go.
    void HoldLock(const std::string& path, bool held = true);

    // ---- Looking ----------------------------------------------------------------------
    bool HasFile(const std::string& path) const;
    bool HasFolder(const std::string& path) const;
    // Content of a file; empty when there is none.
    std::string Content(const std::string& path) const;
    // Names of the entries (files and folders) of a folder, in creation order.
    std::vector<std::string> Entries(const std::string& folder) const;

    // ---- Failures ---------------------------------------------------------------------
    // Writes fail with error after bytes more bytes have been written (a device that fills up
    // or goes away); std::nullopt ends the failure.
    void FailWritesAfter(std::optional<std::size_t> bytes,
                         std::errc error = std::errc::no_space_on_device);
    // Flushes and replacing renames fail with error; std::nullopt ends the failure.
    void FailFlush(std::optional<std::errc> error);
    void FailReplace(std::optional<std::errc> error);
    // Mounts the drive read-only (as Linux mounts a Mac-formatted iPod) or read-write again:
    // every write, new folder, removal and rename on it fails with read_only_file_system.
    void SetReadOnly(char letter, bool readOnly = true);

    // ---- FileSystem -------------------------------------------------------------------
    // As Windows searches its drives: C: to Z: where ready, a CD-ROM drive only while it is
    // the current one and no lower letter counts.
    std::vector<std::string> VolumeRoots() override;
    bool ListFiles(const std::string& path, std::string_view pattern, platform::FileNames& names,
                   std::error_code& ec) override;
    bool ListFolder(const std::string& path, platform::FileNames& names,
                    std::error_code& ec) override;
    bool SameEntry(const std::string& a, const std::string& b) override;
    std::unique_ptr<File> OpenLocked(const std::string& path, std::error_code& ec) override;
    bool MakeFolder(const std::string& path, std::error_code& ec) override;
    bool RemoveFolder(const std::string& path) override;
    bool DeleteFile(const std::string& path) override;
    std::string NativePath(const std::string& path) override;
    std::string SystemRoot() override;
    std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode,
                                   std::error_code& ec) override;
    bool ReplaceFile(const std::string& from, const std::string& to, bool durable,
                     std::error_code& ec) override;
    bool RenameToNewName(const std::string& from, const std::string& to,
                         std::error_code& ec) override;
    std::string SiblingPath(const std::string& path, const std::string& name) override;
    PathKind KindOf(const std::string& path) override;
    std::unique_ptr<File> OpenExistingForWriting(const std::string& path,
                                                 std::error_code& ec) override;
    bool OnSameVolume(const std::string& a, const std::string& b) override;
    // The in-memory volume holds every write at once; the calls are counted.
    bool SyncVolume(const std::string& path, std::error_code& ec) override;
    int syncVolumeCalls() const { return syncVolumeCalls_; }
    bool ReadOnlyVolume(const std::string& path) override;

    struct State;

private:
    std::shared_ptr<State> state_;
    int syncVolumeCalls_ = 0;
};


} // namespace platform::testing
