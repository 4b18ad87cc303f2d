#pragma once
// The contacts folder of one iPod: its root, its Contacts folder, the file system that
// reaches them and the card encoding its cards are written in. Every card the store lists,
// reads, writes, removes, exports or imports goes through one of these, by absolute path.

#include "platform/filesystem.h"

#include <string>
#include <string_view>

namespace store {

class ContactsFolder {
public:
    // root: the iPod's root folder, an absolute path ending in a separator ("E:\",
    // "/media/IPOD/"); its contacts folder is root + "Contacts" and that separator. An empty
    // cardEncoding is the system's (platform::SystemCardEncoding); any other is checked
    // as SetCardEncoding checks it.
    ContactsFolder(platform::FileSystem& files, std::string root, std::string cardEncoding = {});

    platform::FileSystem& Files() const { return *files_; }
    // The iPod's root, ending in a separator.
    const std::string& Root() const { return root_; }
    // The contacts folder, ending in a separator.
    const std::string& Path() const { return path_; }
    // The path of a file of the contacts folder; fileName is one bare name.
    std::string PathOf(std::string_view fileName) const;
    // A path beside the contacts folder at the iPod's root.
    std::string RootPathOf(std::string_view name) const;

    // The encoding cards are written in and 8-bit cards are read from.
    const std::string& CardEncoding() const { return encoding_; }
    // Makes cards use the named encoding (any name iconv knows, such as "windows-1250");
    // an empty name goes back to the system's. Throws StoreError for a name this system
    // can't convert to, or one that doesn't keep ASCII as single bytes.
    void SetCardEncoding(const std::string& encoding);

private:
    platform::FileSystem* files_;
    std::string root_;
    std::string path_;
    std::string encoding_;
};

// Throws StoreError when cards can't use the named encoding: a name this system can't
// convert to, or one that doesn't keep ASCII as single bytes. The empty name (the system's
// encoding) passes.
void CheckCardEncoding(const std::string& encoding);

// Throws StoreError before any work when the iPod's volume takes no writes (mounted
// read-only, as Linux mounts an iPod formatted for a Mac): one message that says so and what
// to do about it on this system.
void RequireWritable(const ContactsFolder& folder);

} // namespace store
