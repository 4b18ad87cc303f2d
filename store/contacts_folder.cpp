/*
 * Builds the absolute paths of an iPod's contacts folder from its root and settles which encoding
 * its cards use. The constructor fixes both paths once, and the path methods only append a name to
 * them. An encoding is accepted after a trial conversion of the ASCII text that cards are made of.
 * The check for a read-only volume stands apart, for callers to run before they start writing.
 */
#include "store/contacts_folder.h"

#include "platform/text_encoding.h"
#include "store/store.h"

namespace store {

namespace {

// The separator the root is spelt with: a drive root's "\", else "/".
char SeparatorOf(const std::string& root) {
    return root.find('/') == std::string::npos && root.find('\\') != std::string::npos ? '\\'
                                                                                        : '/';
}

std::string EndingInSeparator(std::string root) {
    // An empty root becomes "/", and "/media/IPOD" becomes "/media/IPOD/"; a root that already
    // ends in either separator is kept as it is.
    if (root.empty() || (root.back() != '/' && root.back() != '\\'))
        root += SeparatorOf(root);
    return root;
}

// Every byte a card's own text uses: the prefixes, the separators and line ends.
const std::string& AsciiOfCards() {
    static const std::string ascii = [] {
        std::string text = "\r\n";
        for (char c = 0x20; c < 0x7F; ++c)
            text += c;
        return text;
    }();
    return ascii;
}

} // namespace

// root_ must stay declared before path_, which is built from it: "E:\" gives "E:\Contacts\".
ContactsFolder::ContactsFolder(platform::FileSystem& files, std::string root,
                               std::string cardEncoding)
    : files_(&files), root_(EndingInSeparator(std::move(root))),
      path_(root_ + "Contacts" + SeparatorOf(root_)) {
    SetCardEncoding(cardEncoding);
}

std::string ContactsFolder::PathOf(std::string_view fileName) const {
    return path_ + std::string(fileName);
}

std::string ContactsFolder::RootPathOf(std::string_view name) const {
    return root_ + std::string(name);
}

void ContactsFolder::SetCardEncoding(const std::string& encoding) {
    // Checked before the assignment, so a refused name throws and leaves the earlier encoding in
    // place.
    CheckCardEncoding(encoding);
    encoding_ = encoding.empty() ? platform::SystemCardEncoding() : encoding;
}

void CheckCardEncoding(const std::string& encoding) {
    if (encoding.empty())
        return;
    if (!platform::IsKnownEncoding(encoding))
        throw StoreError("The card encoding \"" + encoding +
                             "\" is not an encoding that this system can convert text to.",
                         std::string());
    std::string encoded;
    std::size_t failedAt = 0;
    // Success alone isn't enough: UTF-16 converts this text without error, but to two bytes a
    // letter, so the result must also equal the input.
    if (!platform::EncodeText(AsciiOfCards(), encoding, encoded, failedAt) ||
        encoded != AsciiOfCards())
        throw StoreError("The card encoding \"" + encoding +
                             "\" can't be used: the iPod reads cards as 8-bit text, in which "
                             "letters A to Z are single bytes.",
                         std::string());
}

void RequireWritable(const ContactsFolder& folder) {
    platform::FileSystem& files = folder.Files();
    if (!files.ReadOnlyVolume(folder.Root()))
        return;
    throw StoreError("The iPod at " + files.NativePath(folder.Root()) +
                         " is read-only: its contacts can't be added, removed or changed.\n\n" +
                         platform::ReadOnlyVolumeAdvice(),
                     folder.Root());
}

} // namespace store
