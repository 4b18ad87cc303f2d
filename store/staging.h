#pragma once
// The folders an import writes its new cards in before moving each into the contacts folder:
// "~kinfolio<hex>.tmp" at the iPod's root, beside "Contacts". A temporary file made in the
// contacts folder and renamed there costs two more searches of that folder per card, which
// some file systems make by reading the whole folder.
//
// Each such folder holds a lock file for as long as its import runs; the lock ends with the
// process, also a killed one, so a folder whose lock nobody holds is a leftover.

#include <memory>
#include <string>

#include "platform/filesystem.h"
#include "store/contacts_folder.h"

namespace store::internal {

class StagingFolder {
public:
    // Makes one beside the contacts folder, at the iPod's root. None (Folder() empty) where
    // it can't be made on the contacts folder's volume: the temporary files then go beside
    // the cards.
    explicit StagingFolder(const ContactsFolder& contacts);
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // The folder's path with a separator at its end; empty when there is none.
    const std::string& Folder() const { return folder_; }

private:
    bool TryMake(const std::string& root, const std::string& contacts);

    platform::FileSystem& fs_;
    std::string folder_;
    std::unique_ptr<platform::File> lock_;
};


// Removes the staging folders of imports that ended without removing theirs (killed, or the
// iPod pulled out): those whose lock nobody holds, with the temporary files in them. A folder
// another running import uses is left alone. Nothing is reported: they never held a card.
void RemoveLeftoverStaging(const ContactsFolder& contacts);

} // namespace store::internal
