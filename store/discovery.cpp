#include "store/internal.h"

namespace store {

DiscoveryOutcome FindiPodDrive(const NoIpodPrompt& prompt) {
    platform::FileSystem& fs = platform::fileSystem();
    internal::ForgetContactsDir();
    bool found = false;

    // Every letter that can be made the current drive is a candidate; a CD-ROM drive is
    // never entered, so it is one only when it already was the current drive.
    std::vector<std::string> candidates;
    for (int n = 0; n < 26; ++n) {
        std::string root{static_cast<char>('A' + n), ':', '\\'};
        if (n < 2)
            continue; // floppy letters: not even their type is asked
        if (fs.DriveType(root) != platform::kDriveCdrom)
            fs.SetCurrentDrive(n);
        if (fs.CurrentDrive() == n)
            candidates.push_back(root);
    }

    // The first drive that holds iPod_Control decides.
    for (const auto& root : candidates) {
        if (!fs.DirectoryExists(root + "iPod_Control\\"))
            continue;
        // A Contacts that leads off the iPod's volume (a symbolic link) is no contacts
        // folder of this iPod: cards written there would never reach it.
        found =
            fs.DirectoryExists(root + "Contacts\\") && fs.OnSameVolume(root, root + "Contacts\\");
        if (found)
            ContactsDir = root + "Contacts\\";
        break;
    }

    // Without a prompt nobody can ask to check again: that counts as Exit.
    if (found)
        return DiscoveryOutcome::Found;
    if (!prompt || prompt() == NoIpodChoice::Exit)
        return DiscoveryOutcome::ExitChosen;
    return DiscoveryOutcome::NotFound;
}

void UseIpodAt(const std::string& root) {
    platform::FileSystem& fs = platform::fileSystem();
    std::string folder = root;
    const char separator =
        folder.find('/') == std::string::npos && folder.find('\\') != std::string::npos ? '\\'
                                                                                        : '/';
    if (folder.empty() || (folder.back() != '/' && folder.back() != '\\'))
        folder += separator;
    const std::string contacts = folder + "Contacts" + separator;
    auto refuse = [&](const std::string& why) {
        throw StoreError("No iPod found at \"" + fs.NativePath(root) + "\": " + why, root);
    };
    if (!fs.DirectoryExists(folder + "iPod_Control" + separator))
        refuse("it has no iPod_Control folder.");
    if (!fs.DirectoryExists(contacts))
        refuse("it has no Contacts folder.");
    // As the search: cards written through a link to another volume never reach the iPod.
    if (!fs.OnSameVolume(folder, contacts))
        refuse("its Contacts folder leads to another volume, where the iPod would never see "
               "the cards.");
    internal::ForgetContactsDir();
    ContactsDir = contacts;
}

DiscoveryOutcome DiscoverIpod(const NoIpodPrompt& prompt) {
    for (;;) {
        const DiscoveryOutcome outcome = FindiPodDrive(prompt);
        if (outcome != DiscoveryOutcome::NotFound)
            return outcome;
    }
}

void EnterDriveCRoot() {
    internal::ForgetContactsDir();
    platform::fileSystem().SetCurrentDir("C:\\");
}

std::string DriveCRootPath() {
    return platform::fileSystem().NativePath("C:\\");
}

} // namespace store
