#pragma once
// The store tests' helpers: cards and their bytes, file helpers, and the fixtures that put
// the store back as at program start (StoreTest) and give it a real contacts folder
// (ContactsFolderTest).

#include "platform/filesystem.h"
#include "store/internal.h"
#include "store/store.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/system_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstdlib>
#include <optional>
#include <stdexcept>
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

// A whole postal address: street, city, province and country.
inline void FillAddress(store::ContactCard& card) {
    card.Address = "12 Elm Road";
    card.City = "Halifax";
    card.ProvinceState = "NS";
    card.Country = "Canada";
}

// Takes write permission away: mode 0444 on POSIX, the read-only attribute on Windows.
inline void MakeReadOnly(const fs::path& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

// The folder separator of this system's paths, as the file system layer writes it.
inline const std::string kSeparator(1, static_cast<char>(fs::path::preferred_separator));

// The bytes of a card file: each line followed by CR LF, as WriteCardFile puts them.
inline std::string CardText(const std::vector<std::string>& lines, const char* lineEnd = "\r\n") {
    std::string text;
    for (const auto& line : lines)
        text += line + lineEnd;
    return text;
}

// A test of one contacts folder, which the fixture or the test sets up with UseFolder.
class StoreTest : public ::testing::Test {
protected:
    void UseFolder(platform::FileSystem& files, const std::string& root,
                   const std::string& encoding = {}) {
        folder_.emplace(files, root, encoding);
    }
    store::ContactsFolder& Folder() {
        if (!folder_)
            throw std::logic_error("the test has no contacts folder");
        return *folder_;
    }

private:
    std::optional<store::ContactsFolder> folder_;
};

template <class Param>
class StoreTestWithParam : public StoreTest, public ::testing::WithParamInterface<Param> {};

// A fresh folder under the system's temporary folder, the iPod's root with its contacts
// folder; removed with everything in it afterwards. Where
// KINFOLIO_TEST_DRIVE names a drive ("E:", a folder that the test runner maps as a drive
// letter), its root holds the contacts folder instead, emptied before and after each test.
class ContactsFolderTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        const char* drive = std::getenv("KINFOLIO_TEST_DRIVE");
        if (drive != nullptr && *drive != '\0') {
            root = fs::path(std::string(drive) + kSeparator);
            EmptyDrive();
        } else {
            folder_.emplace("kinfolio-store");
            root = folder_->path();
        }
        contacts = root / "Contacts";
        fs::create_directory(contacts);
        UseFolder(SystemFiles(), root.string());
    }
    void TearDown() override {
        if (folder_)
            folder_.reset();
        else
            EmptyDrive();
        StoreTest::TearDown();
    }
    fs::path Card(const std::string& name) const { return contacts / name; }

    fs::path root, contacts;

private:
    void EmptyDrive() const {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(root, ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        for (const auto& entry : fs::directory_iterator(root, ec))
            fs::remove_all(entry.path(), ec);
    }

    std::optional<TemporaryFolder> folder_;
};

// A contacts folder whose card encoding the test sets (Folder().SetCardEncoding).
using WithCardEncoding = ContactsFolderTest;

} // namespace testsupport
