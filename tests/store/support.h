#pragma once
// Real temporary folders and small file helpers for the store's tests.

#include "platform/filesystem.h"
#include "store/internal.h"
#include "store/store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Every entry of a folder, sorted, temporary files included.
inline std::vector<std::string> EntriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A card with that name and, when fill is given, whatever else it sets.
inline store::ContactCard Named(std::string first, std::string last,
                                void (*fill)(store::ContactCard&) = nullptr) {
    store::ContactCard card;
    card.FirstName = std::move(first);
    card.LastName = std::move(last);
    if (fill != nullptr)
        fill(card);
    return card;
}

// Takes write permission away: mode 0444 on POSIX, the read-only attribute on Windows.
inline void MakeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// A new empty folder under the system's temporary folder.
inline fs::path NewTemporaryFolder(const std::string& prefix) {
    static std::mt19937 random{std::random_device{}()};
    for (;;) {
        const fs::path folder = fs::temp_directory_path() / (prefix + std::to_string(random()));
        if (fs::create_directory(folder))
            return folder;
    }
}

// The folder separator of this system's paths, as the file system layer writes it.
inline const std::string kSeparator(1, static_cast<char>(fs::path::preferred_separator));

// The store's process-wide state as at program start.
inline void ResetStore() {
    store::ContactsDir.clear();
    store::internal::ForgetContactsDir();
}

// A fresh folder under the system's temporary folder, made the contacts folder; removed
// with everything in it afterwards, and the current directory put back. Where
// KINFOLIO_TEST_DRIVE names a drive ("E:", a folder that the test runner maps as a drive
// letter), its root holds the contacts folder instead, emptied before and after each test.
class ContactsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        previous = fs::current_path();
        const char* drive = std::getenv("KINFOLIO_TEST_DRIVE");
        onDrive = drive != nullptr && *drive != '\0';
        root = onDrive ? fs::path(std::string(drive) + kSeparator)
                       : NewTemporaryFolder("kinfolio-store-");
        Empty();
        contacts = root / "Contacts";
        fs::create_directory(contacts);
        store::ContactsDir = contacts.string() + kSeparator;
    }
    void TearDown() override {
        fs::current_path(previous);
        Empty();
        if (!onDrive) {
            std::error_code ec;
            fs::remove(root, ec);
        }
        ResetStore();
    }
    fs::path Card(const std::string& name) const { return contacts / name; }

    fs::path root, contacts, previous;
    bool onDrive = false;

private:
    void Empty() const {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(root, ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        for (const auto& entry : fs::directory_iterator(root, ec))
            fs::remove_all(entry.path(), ec);
    }
};

} // namespace testsupport
