#pragma once
// How an import names the card files it writes: "First Last.vcf", made safe for the iPod's
// file system and unique within the import and the contacts folder.

#include <string>
#include <string_view>

#include "store/contacts_folder.h"
#include "store/name_set.h"
#include "store/store.h"

namespace store::internal {

// The names of the contacts folder as one read of it found them, to tell which card names
// are surely free without asking the file system name by name (each question scans the
// whole folder on some file systems). Loose: names that a file system ignoring letter case
// might take for one another share a key, and only those are asked about.
class FolderNames {
public:
    enum NothingYet { kNothingYet };
    // None yet, known to be none: names are added as they are written.
    FolderNames(const ContactsFolder& folder, NothingYet) : folder_(folder), read_(true) {}
    explicit FolderNames(const ContactsFolder& folder);

    // Counts a name written since the folder was read.
    void Add(const std::string& fileName);

    // True when the contacts folder holds a card file of that name, the file system's word;
    // only names that one of the names read might be are asked about.
    bool Holds(const std::string& fileName) const;

private:
    // False when no entry of the folder can be the file name; true when one might be.
    bool MayHold(const std::string& fileName) const;

    const ContactsFolder& folder_;
    bool read_ = false;
    HashSet keys_;
};

// The first of "name N.vcf" (N = 2, 3, ...) that no file of the contacts folder has.
std::string NextFreeName(const ContactsFolder& folder, const std::string& fileName);

// "person.vcf", or "person N.vcf" with the first N from 2 on whose name (letter case of
// ASCII aside) the import has not taken yet; taken then holds it.
std::string UniqueName(const std::string& person, NameSet& taken);

// "First Last" as the person's file name, without blanks at either end that nobody typed
// for a name (a card with only a last name, or a name ending in a blank); empty for none.
std::string PersonName(const ContactCard& fields);

} // namespace store::internal
