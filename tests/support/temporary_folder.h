#pragma once
// A fresh folder under the system's temporary folder, for the tests of the standard-C++
// layers: removed with everything in it (read-only entries too) when it goes, and the
// current directory put back as it was when the folder was made.

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

class TemporaryFolder {
public:
    // The folder is named "<temporary folder>/<prefix>-<random number>"; creating it is the
    // test that no one else has it. Throws when it can't be made.
    // base: where to make it, the system's temporary folder unless said.
    explicit TemporaryFolder(const std::string& prefix, std::filesystem::path base = {})
        : previous_(std::filesystem::current_path()) {
        static std::mt19937_64 random{std::random_device{}()};
        if (base.empty())
            base = std::filesystem::temp_directory_path();
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::filesystem::path candidate = base / (prefix + "-" + std::to_string(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(candidate, ec)) {
                path_ = std::move(candidate);
                return;
            }
            if (ec)
                throw std::system_error(ec, "create_directory " + candidate.string());
        }
        throw std::runtime_error("no free temporary folder name for " + prefix);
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
