// The file system of Windows: drive letters as they are, files through Win32 handles, names
// in the ANSI code page (the program's UTF-8 converted at each call).
#include "platform/drives_win32.h"
#include "platform/filesystem.h"
#include "platform/unique_handle_win32.h"
#include "platform/wide_text_win32.h"
#include "platform/win32_error.h"

#include <windows.h>
// The interface's names, not windows.h's macros for the ANSI or wide calls.
#undef DeleteFile
#undef ReplaceFile

#include <algorithm>
#include <cctype>
#include <vector>

namespace platform {

namespace {

using win32::Error;
using win32::LastError;
using win32::UniqueHandle;

bool HasAttribute(DWORD attributes, DWORD attribute) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & attribute) != 0;
}

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Paths are the program's text, UTF-8; the ANSI calls take the ANSI code page. A name that
// is not UTF-8, or holds a letter the code page lacks, becomes one that no file can have
// ("?" in it), so that the call fails rather than finding another file.
std::string Ansi(const std::string& utf8) {
    if (IsAscii(utf8))
        return utf8;
    const int wideLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                               static_cast<int>(utf8.size()), nullptr, 0);
    if (wideLength <= 0)
        return "?";
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                        wide.data(), wideLength);
    BOOL lost = FALSE;
    const int length = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength,
                                           nullptr, 0, nullptr, &lost);
    if (length <= 0 || lost)
        return "?";
    std::string ansi(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, ansi.data(), length,
                        nullptr, &lost);
    return lost ? std::string("?") : ansi;
}

// A name the ANSI calls gave back, as the program's text.
std::string Utf8(const std::string& ansi) {
    if (IsAscii(ansi))
        return ansi;
    const int wideLength =
        MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
    if (wideLength <= 0)
        return ansi;
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(),
                        wideLength);
    return Utf8FromWide(wide);
}

class Win32File : public File {
public:
    explicit Win32File(HANDLE handle) : handle_(handle) {}
    ~Win32File() override {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }

    std::size_t Read(char* buffer, std::size_t size, std::error_code& ec) override {
        ec.clear();
        const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
        DWORD got = 0;
        if (!ReadFile(handle_, buffer, chunk, &got, nullptr)) {
            ec = LastError();
            return 0;
        }
        return got;
    }

    bool Write(const char* data, std::size_t size, std::error_code& ec) override {
        ec.clear();
        while (size > 0) {
            const DWORD chunk = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
            DWORD put = 0;
            if (!WriteFile(handle_, data, chunk, &put, nullptr)) {
                ec = LastError();
                return false;
            }
            if (put == 0) {
                ec = Error(ERROR_DISK_FULL);
                return false;
            }
            data += put;
            size -= put;
        }
        return true;
    }

    bool Rewind(std::error_code& ec) override {
        ec.clear();
        LARGE_INTEGER start{};
        if (!SetFilePointerEx(handle_, start, nullptr, FILE_BEGIN)) {
            ec = LastError();
            return false;
        }
        return true;
    }

    bool Resize(std::uint64_t size, std::error_code& ec) override {
        ec.clear();
        LARGE_INTEGER at{};
        at.QuadPart = static_cast<LONGLONG>(size);
        if (!SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) {
            ec = LastError();
            return false;
        }
        return true;
    }

    std::uint64_t Size(std::error_code& ec) override {
        ec.clear();
        LARGE_INTEGER size{};
        if (!GetFileSizeEx(handle_, &size)) {
            ec = LastError();
            return 0;
        }
        return static_cast<std::uint64_t>(size.QuadPart);
    }

    bool Flush(std::error_code& ec) override {
        ec.clear();
        if (!FlushFileBuffers(handle_)) {
            ec = LastError();
            return false;
        }
        return true;
    }

    bool Close(std::error_code& ec) override {
        ec.clear();
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) {
            ec = LastError();
            return false;
        }
        return true;
    }

    bool SameFileAs(const File& other) const override {
        const auto* win = dynamic_cast<const Win32File*>(&other);
        if (win == nullptr || handle_ == INVALID_HANDLE_VALUE ||
            win->handle_ == INVALID_HANDLE_VALUE)
            return false;
        BY_HANDLE_FILE_INFORMATION a{}, b{};
        if (!GetFileInformationByHandle(handle_, &a) ||
            !GetFileInformationByHandle(win->handle_, &b))
            return false;
        return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
               a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    }

private:
    HANDLE handle_;
};

// The opened handle as a file, when it is one on a disk; a device, pipe or console is
// closed again and refused.
std::unique_ptr<File> DiskFile(HANDLE opened, std::error_code& ec) {
    UniqueHandle handle(opened);
    if (GetFileType(handle.get()) != FILE_TYPE_DISK) {
        ec = std::make_error_code(std::errc::operation_not_supported);
        return nullptr;
    }
    return std::make_unique<Win32File>(handle.Release());
}

// True for the names Windows gives its devices in every folder ("NUL", "con.vcf", "COM1"),
// and for paths in the device namespace ("\\.\..."): opening one reaches the device.
bool IsDeviceName(const std::string& path) {
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0)
        return true;
    const std::size_t slash = path.find_last_of("\\/:");
    std::string stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    stem = stem.substr(0, stem.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || stem == "CONIN$" ||
        stem == "CONOUT$")
        return true;
    return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

// GetFullPathNameA's answer; empty when it has none.
std::string FullPath(const std::string& path) {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetFullPathNameA(Ansi(path).c_str(), static_cast<DWORD>(buffer.size()),
                                              buffer.data(), nullptr);
        if (length == 0)
            return {};
        if (length < buffer.size())
            return Utf8(std::string(buffer.data(), length));
        buffer.resize(length + 1);
    }
}

bool EntryInformation(const std::string& path, BY_HANDLE_FILE_INFORMATION& information) {
    const UniqueHandle handle(
        CreateFileA(Ansi(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return handle && GetFileInformationByHandle(handle.get(), &information) != 0;
}

// The search pattern for the entries of the folder at path.
std::string InFolder(const std::string& path, std::string_view pattern) {
    std::string search = path;
    if (!search.empty() && search.back() != '\\' && search.back() != '/')
        search += '\\';
    return search.append(pattern);
}

class Win32FileSystem : public FileSystem {
public:
    std::vector<std::string> VolumeRoots() override { return win32::SearchedDriveRoots(); }

    bool ListFiles(const std::string& path, std::string_view pattern, FileNames& names,
                   std::error_code& ec) override {
        ec.clear();
        names = FileNames();
        WIN32_FIND_DATAA found{};
        HANDLE search = FindFirstFileA(Ansi(InFolder(path, pattern)).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            // No match in a folder that is there is an empty listing, not a failure.
            ec = LastError();
            if (GetLastError() == ERROR_FILE_NOT_FOUND && DirectoryExists(path))
                ec.clear();
            return !ec;
        }
        do {
            const DWORD attributes = found.dwFileAttributes;
            if ((attributes &
                 (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) != 0)
                continue;
            // The system also matches the pattern against the short 8.3 names, so that
            // "*.vcf" would find "a.vcfx" (A~1.VCF): the long name alone decides.
            if (!MatchesFilePattern(found.cFileName, pattern))
                continue;
            names.Add(Utf8(found.cFileName));
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return true;
    }

    bool MakeFolder(const std::string& path, std::error_code& ec) override {
        ec.clear();
        if (CreateDirectoryA(Ansi(path).c_str(), nullptr))
            return true;
        ec = LastError();
        return false;
    }

    bool RemoveFolder(const std::string& path) override {
        return !path.empty() && RemoveDirectoryA(Ansi(path).c_str());
    }

    bool ListFolder(const std::string& path, FileNames& names, std::error_code& ec) override {
        ec.clear();
        names = FileNames();
        WIN32_FIND_DATAA found{};
        HANDLE search = FindFirstFileA(Ansi(InFolder(path, "*")).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            ec = LastError();
            return false;
        }
        do {
            const std::string name = found.cFileName;
            if (name != "." && name != "..")
                names.Add(Utf8(found.cFileName));
        } while (FindNextFileA(search, &found));
        FindClose(search);
        return true;
    }

    // The volume's serial number and the file's index name one file or folder.
    bool SameEntry(const std::string& a, const std::string& b) override {
        BY_HANDLE_FILE_INFORMATION first{}, second{};
        return EntryInformation(a, first) && EntryInformation(b, second) &&
               first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
               first.nFileIndexHigh == second.nFileIndexHigh &&
               first.nFileIndexLow == second.nFileIndexLow;
    }

    // Opened unshared: nobody else can open or delete it while it is held.
    std::unique_ptr<File> OpenLocked(const std::string& path, std::error_code& ec) override {
        ec.clear();
        HANDLE handle = CreateFileA(Ansi(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            ec = error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
                     ? std::make_error_code(std::errc::resource_unavailable_try_again)
                     : Error(error);
            return nullptr;
        }
        return std::make_unique<Win32File>(handle);
    }

    bool DeleteFile(const std::string& path) override {
        // A read-only file stays, whoever asks.
        return !path.empty() &&
               !HasAttribute(GetFileAttributesA(Ansi(path).c_str()), FILE_ATTRIBUTE_READONLY) &&
               DeleteFileA(Ansi(path).c_str());
    }

    std::string SystemRoot() override { return "C:\\"; }

    // Spelt as given, against the current directory when relative: a message names the
    // file the program was asked for, not what the system would make of it.
    std::string NativePath(const std::string& path) override {
        if (path.empty())
            return path;
        const bool rooted = path[0] == '\\' || path[0] == '/';
        const bool onDrive = path.size() >= 2 && path[1] == ':';
        if (onDrive && path.size() >= 3 && (path[2] == '\\' || path[2] == '/'))
            return path;
        if (rooted && path.size() >= 2 && (path[1] == '\\' || path[1] == '/'))
            return path; // a network path
        if (!rooted && !onDrive) {
            std::string here = FullPath(".");
            if (here.empty())
                return path;
            if (here.back() != '\\')
                here += '\\';
            return here + path;
        }
        const std::string full = FullPath(path);
        return full.empty() ? path : full;
    }

    std::unique_ptr<File> OpenFile(const std::string& path, OpenMode mode,
                                   std::error_code& ec) override {
        ec.clear();
        DWORD access = GENERIC_WRITE;
        DWORD disposition = OPEN_ALWAYS;
        DWORD share = 0;
        switch (mode) {
        case OpenMode::Read:
            // Not shared: held open, nobody else may change or delete the file meanwhile.
            access = GENERIC_READ;
            disposition = OPEN_EXISTING;
            break;
        case OpenMode::ReadShared:
            access = GENERIC_READ;
            disposition = OPEN_EXISTING;
            share = FILE_SHARE_READ;
            break;
        case OpenMode::CreateNew:
            disposition = CREATE_NEW;
            break;
        case OpenMode::CreateOrOpen:
            disposition = OPEN_ALWAYS;
            // The attribute is honoured even where the file system would let the user
            // write (Wine run by the superuser does).
            if (HasAttribute(GetFileAttributesA(Ansi(path).c_str()), FILE_ATTRIBUTE_READONLY)) {
                ec = Error(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            break;
        }
        HANDLE handle = CreateFileA(Ansi(path).c_str(), access, share, nullptr, disposition,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            ec = LastError();
            // A folder of that name can't be opened as a file.
            if (ec.value() == ERROR_ACCESS_DENIED &&
                HasAttribute(GetFileAttributesA(Ansi(path).c_str()), FILE_ATTRIBUTE_DIRECTORY))
                ec = Error(ERROR_DIRECTORY);
            return nullptr;
        }
        return DiskFile(handle, ec);
    }

    bool ReplaceFile(const std::string& from, const std::string& to, bool durable,
                     std::error_code& ec) override {
        ec.clear();
        const DWORD target = GetFileAttributesA(Ansi(to).c_str());
        if (target != INVALID_FILE_ATTRIBUTES) {
            if (target & FILE_ATTRIBUTE_DIRECTORY) {
                ec = Error(ERROR_DIRECTORY);
                return false;
            }
            // Refused whatever the file system would allow: the attribute is the user's word.
            if (target & FILE_ATTRIBUTE_READONLY) {
                ec = Error(ERROR_ACCESS_DENIED);
                return false;
            }
        }
        // One rename of the directory entry: the target is its old or its new self. (Wine's
        // ReplaceFileA leaves its own temporary files behind when the target is in use.)
        const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
        if (MoveFileExA(Ansi(from).c_str(), Ansi(to).c_str(), flags))
            return true;
        ec = LastError();
        return false;
    }

    bool RenameToNewName(const std::string& from, const std::string& to,
                         std::error_code& ec) override {
        ec.clear();
        // Without MOVEFILE_REPLACE_EXISTING a taken name fails (ERROR_ALREADY_EXISTS).
        if (MoveFileExA(Ansi(from).c_str(), Ansi(to).c_str(), 0))
            return true;
        ec = LastError();
        return false;
    }

    std::string SiblingPath(const std::string& path, const std::string& name) override {
        const std::size_t slash = path.find_last_of("\\/");
        if (slash != std::string::npos)
            return path.substr(0, slash + 1) + name;
        // "E:name" is relative to drive E:'s own current folder.
        if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
            return path.substr(0, 2) + name;
        return name;
    }

    PathKind KindOf(const std::string& path) override {
        if (IsDeviceName(path))
            return PathKind::Other;
        const DWORD attributes = GetFileAttributesA(Ansi(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES)
            return PathKind::Missing;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            return PathKind::Folder;
        // Opened for no access at all, which reads nothing and touches nothing, to ask what
        // it is; a file held open unshared by someone else is still a file.
        const UniqueHandle handle(CreateFileA(
            Ansi(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!handle)
            return PathKind::File;
        return GetFileType(handle.get()) == FILE_TYPE_DISK ? PathKind::File : PathKind::Other;
    }

    std::unique_ptr<File> OpenExistingForWriting(const std::string& path,
                                                 std::error_code& ec) override {
        ec.clear();
        // Looked at before opening: opening a device can have effects of its own.
        if (IsDeviceName(path)) {
            ec = std::make_error_code(std::errc::operation_not_supported);
            return nullptr;
        }
        const DWORD attributes = GetFileAttributesA(Ansi(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            ec = LastError();
            return nullptr;
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            ec = std::make_error_code(std::errc::is_a_directory);
            return nullptr;
        }
        // The attribute is the user's word, whatever the file system would allow.
        if (attributes & FILE_ATTRIBUTE_READONLY) {
            ec = Error(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // OPEN_EXISTING never creates and, unlike TRUNCATE_EXISTING, leaves the content
        // until the caller resizes it.
        HANDLE handle = CreateFileA(Ansi(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            ec = LastError();
            return nullptr;
        }
        return DiskFile(handle, ec);
    }

    // The volume is the root or mount point GetVolumePathNameA names for each path.
    bool OnSameVolume(const std::string& a, const std::string& b) override {
        const std::string first = VolumeOf(a), second = VolumeOf(b);
        return !first.empty() && !second.empty() &&
               CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, first.data(),
                              static_cast<int>(first.size()), second.data(),
                              static_cast<int>(second.size())) == CSTR_EQUAL;
    }

    // Flushing a whole volume needs a handle to the volume, which only administrators may
    // open; without one there is nothing further to do here: a removable drive is used with
    // Windows's quick-removal policy (no write cache), and every rename that puts a card in
    // place is made with MOVEFILE_WRITE_THROUGH.
    bool SyncVolume(const std::string& path, std::error_code& ec) override {
        ec.clear();
        if (GetFileAttributesA(Ansi(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
            ec = LastError();
            return false;
        }
        const std::string root = VolumeOf(path);
        if (root.size() < 2 || root[1] != ':')
            return true;
        const std::string device = "\\\\.\\" + root.substr(0, 2); // \\.\E:
        const UniqueHandle volume(
            CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
        // A volume that takes no flush (as Wine's folders mapped as drives) has nothing held.
        if (volume)
            FlushFileBuffers(volume.get());
        return true;
    }

    bool ReadOnlyVolume(const std::string& path) override {
        const std::string root = VolumeOf(path);
        DWORD flags = 0;
        return !root.empty() &&
               GetVolumeInformationA(root.c_str(), nullptr, 0, nullptr, nullptr, &flags, nullptr,
                                     0) &&
               (flags & FILE_READ_ONLY_VOLUME) != 0;
    }

private:
    // The volume's root path that holds an existing path; empty when it is missing.
    static std::string VolumeOf(const std::string& path) {
        if (path.empty() || GetFileAttributesA(Ansi(path).c_str()) == INVALID_FILE_ATTRIBUTES)
            return {};
        std::vector<char> volume(MAX_PATH + 1);
        if (!GetVolumePathNameA(Ansi(path).c_str(), volume.data(),
                                static_cast<DWORD>(volume.size())))
            return {};
        return volume.data();
    }
};

} // namespace

std::string ReadOnlyVolumeAdvice() {
    return "Check that the iPod's disk is not write-protected and has no errors (its "
           "properties' Tools tab), then connect it again.";
}

std::unique_ptr<FileSystem> MakeSystemFileSystem() {
    return std::make_unique<Win32FileSystem>();
}

bool IsPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    // ":" would name a drive or a stream of another file.
    return name.find_first_of(std::string("\\/:\0", 4)) == std::string::npos;
}

} // namespace platform
