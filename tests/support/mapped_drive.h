#pragma once
// The system's file system with one folder standing in as the iPod's drive E: (and "/" as
// drive C:), so that the program's own discovery finds a folder of cards without a mount.
// Shared by the tests and the benchmarks.

#include <QDir>
#include <cctype>
#include <string>

#include "platform/filesystem.h"

class MappedDrive : public platform::FileSystem {
public:
    explicit MappedDrive(std::string root)
        : real_(platform::fileSystem()), root_(std::move(root)) {}

    int DriveType(const std::string& root) override {
        switch (Letter(root)) {
        case 'C':
            return platform::kDriveFixed;
        case 'E':
            return platform::kDriveRemovable;
        default:
            return platform::kDriveNoRootDir;
        }
    }
    void SetCurrentDrive(int drive) override {
        if (drive == 2)
            real_.SetCurrentDir("/");
        else if (drive == 4)
            real_.SetCurrentDir(root_);
    }
    int CurrentDrive() override {
        const std::string current = QDir::currentPath().toStdString();
        return current.rfind(root_, 0) == 0 ? 4 : 2;
    }
    bool DirectoryExists(const std::string& path) override {
        return real_.DirectoryExists(Map(path));
    }
    bool SetCurrentDir(const std::string& path) override { return real_.SetCurrentDir(Map(path)); }
    platform::FileNames FindFiles(const std::string& pattern) override {
        return real_.FindFiles(pattern);
    }
    platform::FileNames EntryNames() override { return real_.EntryNames(); }
    bool MakeFolder(const std::string& path, std::error_code& ec) override {
        return real_.MakeFolder(Map(path), ec);
    }
    bool RemoveFolder(const std::string& path) override { return real_.RemoveFolder(Map(path)); }
    bool ListFolder(const std::string& path, platform::FileNames& names,
                    std::error_code& ec) override {
        return real_.ListFolder(Map(path), names, ec);
    }
    bool SameEntry(const std::string& a, const std::string& b) override {
        return real_.SameEntry(Map(a), Map(b));
    }
    std::unique_ptr<platform::File> OpenLocked(const std::string& path,
                                               std::error_code& ec) override {
        return real_.OpenLocked(Map(path), ec);
    }
    bool DeleteFile(const std::string& path) override { return real_.DeleteFile(Map(path)); }
    std::string NativePath(const std::string& path) override { return real_.NativePath(Map(path)); }
    std::unique_ptr<platform::File> OpenFile(const std::string& path, platform::OpenMode mode,
                                             std::error_code& ec) override {
        return real_.OpenFile(Map(path), mode, ec);
    }
    bool ReadWholeFile(const std::string& path, std::string& content,
                       std::error_code& ec) override {
        return real_.ReadWholeFile(Map(path), content, ec);
    }
    bool FileExists(const std::string& path) override { return real_.FileExists(Map(path)); }
    bool ReplaceFile(const std::string& from, const std::string& to, bool durable,
                     std::error_code& ec) override {
        return real_.ReplaceFile(Map(from), Map(to), durable, ec);
    }
    bool RenameToNewName(const std::string& from, const std::string& to,
                         std::error_code& ec) override {
        return real_.RenameToNewName(Map(from), Map(to), ec);
    }
    std::string SiblingPath(const std::string& path, const std::string& name) override {
        return real_.SiblingPath(Map(path), name);
    }
    platform::PathKind KindOf(const std::string& path) override { return real_.KindOf(Map(path)); }
    std::unique_ptr<platform::File> OpenExistingForWriting(const std::string& path,
                                                           std::error_code& ec) override {
        return real_.OpenExistingForWriting(Map(path), ec);
    }
    bool OnSameVolume(const std::string& a, const std::string& b) override {
        return real_.OnSameVolume(Map(a), Map(b));
    }
    bool SyncVolume(const std::string& path, std::error_code& ec) override {
        return real_.SyncVolume(Map(path), ec);
    }

private:
    static char Letter(const std::string& path) {
        if (path.size() >= 2 && path[1] == ':')
            return static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        return 0;
    }
    std::string Map(const std::string& path) const {
        const char letter = Letter(path);
        if (letter != 'C' && letter != 'E')
            return path;
        std::string rest = path.substr(2);
        for (char& c : rest)
            if (c == '\\')
                c = '/';
        if (rest.empty() || rest[0] != '/')
            rest.insert(rest.begin(), '/');
        return (letter == 'E' ? root_ : std::string()) + rest;
    }

    platform::FileSystem& real_;
    std::string root_;
};
