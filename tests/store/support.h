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
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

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

// The store's process-wide state as at program start.
inline void ResetStore() {
    store::ContactsDir.clear();
    store::internal::ForgetContactsDir();
}

// A fresh folder under the system's temporary folder, made the contacts folder; removed
// with everything in it afterwards, and the current directory put back.
class ContactsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStore();
        char pattern[] = "/tmp/kinfolio-store-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        contacts = root / "Contacts";
        fs::create_directory(contacts);
        previous = fs::current_path();
        store::ContactsDir = contacts.string() + "/";
    }
    void TearDown() override {
        fs::current_path(previous);
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(root, ec))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root, ec);
        ResetStore();
    }
    fs::path Card(const std::string& name) const { return contacts / name; }

    fs::path root, contacts, previous;
};

} // namespace testsupport
