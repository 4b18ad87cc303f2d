#pragma once
// A fresh folder under /tmp, for the tests of the standard-C++ layers: removed with
// everything in it (read-only entries too) when it goes, and the current directory put back
// as it was when the folder was made.

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include <stdlib.h>

namespace testsupport {

class TemporaryFolder {
public:
    // The folder is named "/tmp/<prefix>-XXXXXX"; throws when it can't be made.
    explicit TemporaryFolder(const std::string& prefix)
        : previous_(std::filesystem::current_path()) {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        path_ = pattern;
    }
    ~TemporaryFolder() {
        std::error_code ec;
        std::filesystem::current_path(previous_, ec);
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};

} // namespace testsupport
