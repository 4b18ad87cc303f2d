#pragma once
// Helpers of the Windows tests: files with attributes on the drives that tools/wine-run maps.

#include "platform/filesystem.h"
#include "tests/support/system_files.h"

#include <windows.h>
// The file system interface's names, not windows.h's macros.
#undef DeleteFile
#undef ReplaceFile

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace win32test {

inline bool MakeFolder(const std::string& path) {
    return CreateDirectoryA(path.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

inline void WriteFile(const std::string& path, const std::string& bytes,
                      DWORD attributes = FILE_ATTRIBUTE_NORMAL) {
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ASSERT_TRUE(
        ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), attributes)) << path;
}

inline std::string ReadFile(const std::string& path) {
    std::string content;
    std::error_code ec;
    SystemFiles().ReadWholeFile(path, content, ec);
    return content;
}

// Removes everything in a folder, whatever the attributes; the folder stays.
inline void EmptyFolder(const std::string& folder) {
    WIN32_FIND_DATAA found{};
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            EmptyFolder(path + "\\");
            RemoveDirectoryA(path.c_str());
        } else {
            DeleteFileA(path.c_str());
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

// The drive must be one that the runner mapped; otherwise the test can't mean anything.
inline void RequireDrive(char letter) {
    const std::string root{letter, ':', '\\'};
    ASSERT_NE(GetDriveTypeA(root.c_str()), static_cast<UINT>(DRIVE_NO_ROOT_DIR))
        << root << " is not mapped: run this test through tools/wine-run with "
        << "KINFOLIO_WINE_DRIVES";
}

} // namespace win32test
