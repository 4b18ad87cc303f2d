#pragma once
// The system's file system with one folder standing in as a mounted volume after the root
// file system, so that the program's own discovery finds a folder of cards without a mount.
// Shared by the tests and the benchmarks.

#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "tests/support/system_files.h"

class MappedDrive : public platform::FileSystem {
public:
    // root: an absolute folder, the volume's root.
    explicit MappedDrive(std::string root)
        : real_(SystemFiles()), root_(WithSeparator(std::move(root))) {}

    // The root file system, then the folder: discovery looks at both, in that order.
    std::vector<std::string> VolumeRoots() override { return {real_.SystemRoot(), root_}; }
    // The folder's root, ending in a separator.
    const std::string& Root() const { return root_; }

    bool ListFiles(const std::string& path, std::string_view pattern, platform::FileNames& names,
                   std::error_code& ec) override {
        return real_.ListFiles(path, pattern, names, ec);
    }
    bool MakeFolder(const std::string& path, std::error_code& ec) override {
        return real_.MakeFolder(path, ec);
    }
    bool RemoveFolder(const std::string& path) override { return real_.RemoveFolder(path); }
    bool ListFolder(const std::string& path, platform::FileNames& names,
                    std::error_code& ec) override {
        return real_.ListFolder(path, names, ec);
    }
    bool SameEntry(const std::string& a, const std::string& b) override {
        return real_.SameEntry(a, b);
    }
    std::unique_ptr<platform::File> OpenLocked(const std::string& path,
                                               std::error_code& ec) override {
        return real_.OpenLocked(path, ec);
    }
    bool DeleteFile(const std::string& path) override { return real_.DeleteFile(path); }
    std::string NativePath(const std::string& path) override { return real_.NativePath(path); }
    std::string SystemRoot() override { return real_.SystemRoot(); }
    std::unique_ptr<platform::File> OpenFile(const std::string& path, platform::OpenMode mode,
                                             std::error_code& ec) override {
        return real_.OpenFile(path, mode, ec);
    }
    bool ReplaceFile(const std::string& from, const std::string& to, bool durable,
                     std::error_code& ec) override {
        return real_.ReplaceFile(from, to, durable, ec);
    }
    bool RenameToNewName(const std::string& from, const std::string& to,
                         std::error_code& ec) override {
        return real_.RenameToNewName(from, to, ec);
    }
    std::string SiblingPath(const std::string& path, const std::string& name) override {
        return real_.SiblingPath(path, name);
    }
    platform::PathKind KindOf(const std::string& path) override { return real_.KindOf(path); }
    std::unique_ptr<platform::File> OpenExistingForWriting(const std::string& path,
                                                           std::error_code& ec) override {
        return real_.OpenExistingForWriting(path, ec);
    }
    bool OnSameVolume(const std::string& a, const std::string& b) override {
        return real_.OnSameVolume(a, b);
    }
    bool SyncVolume(const std::string& path, std::error_code& ec) override {
        return real_.SyncVolume(path, ec);
    }
    bool ReadOnlyVolume(const std::string& path) override { return real_.ReadOnlyVolume(path); }

private:
    static std::string WithSeparator(std::string path) {
        if (path.empty() || (path.back() != '/' && path.back() != '\\'))
            path += '/';
        return path;
    }

    platform::FileSystem& real_;
    std::string root_;
};
