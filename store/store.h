#pragma once
// The contact store: finds the iPod, lists, writes, reads, removes and exports its cards.
// Standard C++ only; the operating system is reached through platform/.
//
// Everything works on one iPod's ContactsFolder (store/contacts_folder.h): card files are
// named by their bare file name within it. Text is UTF-8 (file names in the file system's
// own encoding); card contents are in the folder's card encoding (below).

#include "store/contacts_folder.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace store {

// A failure that concerns one file or folder; what() is the whole message, which names it.
class StoreError : public std::runtime_error {
public:
    StoreError(const std::string& message, std::string path)
        : std::runtime_error(message), path_(std::move(path)) {}
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// ---- Discovery --------------------------------------------------------------------------

// The user's answer in the No iPod window; the values are that window's modal results.
enum class NoIpodChoice : int {
    CheckAgain = 6, // mrYes
    Exit = 7,       // mrNo
};

// Shows the No iPod window and returns the user's choice; any value but Exit checks again.
using NoIpodPrompt = std::function<NoIpodChoice()>;

// One scan of the mounted volumes (FileSystem::VolumeRoots, in their order): the root of the
// first that holds iPod_Control, when it also holds a Contacts folder on its own volume;
// nothing otherwise (the first iPod_Control decides).
std::optional<std::string> FindIpodRoot(platform::FileSystem& files);

// Scans until an iPod is found, asking the prompt after each scan that finds none; nothing
// when the user chose Exit (the caller ends the process with exit code 1). Without a prompt
// nobody can ask to check again: that counts as Exit.
std::optional<ContactsFolder> DiscoverIpod(platform::FileSystem& files, const NoIpodPrompt& prompt);

// Takes the iPod whose root folder the user named (an absolute path of the system) instead of
// searching, on the terms of the search: the root holds iPod_Control, and a Contacts folder
// on the iPod's own volume. Throws StoreError naming the folder otherwise.
ContactsFolder UseIpodAt(platform::FileSystem& files, const std::string& root);

// ---- Listing and removal ----------------------------------------------------------------

// The sorted contact names (card file names without their extension). Throws StoreError
// naming the contacts folder when it can't be read.
std::vector<std::string> ListCardNames(const ContactsFolder& folder);

// Deletes the card name + ".vcf" from the contacts folder; failures are silent. Never
// deletes a file of another folder.
void DeleteCardFile(const ContactsFolder& folder, const std::string& name);

// One card file of the contacts folder as listed.
struct ListedCard {
    // What the list shows: the file name without its extension, each byte that is not
    // valid UTF-8 shown as U+FFFD.
    std::string name;
    // The exact bytes of the listed file's name, for ReadCardFile, CardExport and
    // DeleteCardFile: the file itself whatever its letter case and bytes.
    std::string fileName;

    bool operator==(const ListedCard&) const = default;
};

// The card files of the contacts folder, in the order of ListCardNames; throws as
// ListCardNames does.
std::vector<ListedCard> ListCards(const ContactsFolder& folder);

// The same listing without a copy of each name: visit is called for each card in order with
// what ListedCard's name and fileName would hold, valid until it returns.
void VisitCards(const ContactsFolder& folder,
                const std::function<void(std::string_view name, std::string_view fileName)>& visit);

// Deletes the listed card's file from the contacts folder; false when it could not be
// deleted (gone already, read-only, or the contacts folder is gone). Never deletes a file
// of another folder.
bool DeleteCardFile(const ContactsFolder& folder, const ListedCard& card);

// ---- Cards ------------------------------------------------------------------------------

struct ContactCard {
    std::string FirstName;
    std::string LastName;
    std::string Address;
    std::string City;
    std::string ProvinceState;
    std::string Country;
    std::string Phone;
    std::string Fax;
    std::string Email;
    std::string Website;
    std::string Note;

    bool operator==(const ContactCard&) const = default;
};

// The eleven lines of the card, without line ends.
std::vector<std::string> BuildCardLines(const ContactCard& card);
// FirstName + " " + LastName + ".vcf".
std::string CardFileName(const ContactCard& card);
// True when a file (not a folder) of exactly that name exists in the contacts folder.
bool CardFileExists(const ContactsFolder& folder, const std::string& fileName);
// Writes the lines, each followed by CR LF, replacing an existing card in one step. Throws
// StoreError naming the file; on failure the old card is intact. A name that the iPod's
// file system can't hold is refused before anything is touched.
void WriteCardFile(const ContactsFolder& folder, const std::string& fileName,
                   const std::vector<std::string>& lines);

// Reads the card; throws StoreError naming the file when it can't be opened or when it is
// not a card this program can read. A card in this program's own format is read by
// ParseCardLines; any other is read as a vCard (store/vcard.h). Fields come back as UTF-8:
// a file that is not valid UTF-8 is decoded from the folder's card encoding.
ContactCard ReadCardFile(const ContactsFolder& folder, const std::string& fileName);
// The fields of a card given its lines in file order; throws StoreError for malformed ones.
ContactCard ParseCardLines(std::vector<std::string> lines);
// The fields of a card given the whole file's bytes, as ReadCardFile reads them (lines
// end in CR LF, LF or CR); throws StoreError for malformed ones.
ContactCard ParseCardText(const std::string& text);

// ---- Card encoding ----------------------------------------------------------------------
// ContactCard fields are the program's text, UTF-8. Card files hold them in the card
// encoding, the 8-bit encoding the iPod reads: by default the system's (see
// platform::SystemCardEncoding). File names are not affected.

// BuildCardLines with every field in the card encoding: what the writing path hands to
// WriteCardFile. Throws StoreError, before anything is written, when a field holds a
// character the encoding can't hold: The iPod can't show "Ł" in the Last Name field with
// the card encoding windows-1252.
std::vector<std::string> EncodeCardLines(const ContactCard& card, const std::string& encoding);

// ---- Export -----------------------------------------------------------------------------

// Holds a card open for reading from before the save dialog runs until the copy is done.
class CardExport {
public:
    // Opens the card (a bare file name in the contacts folder); throws StoreError.
    CardExport(const ContactsFolder& folder, const std::string& cardFileName);
    ~CardExport();
    CardExport(const CardExport&) = delete;
    CardExport& operator=(const CardExport&) = delete;

    // Creates or empties the destination (an absolute path) and copies the card into
    // it byte for byte. Throws StoreError naming the destination; the destination being
    // the card itself is refused and the card stays intact.
    void CopyTo(const std::string& destination);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace store
