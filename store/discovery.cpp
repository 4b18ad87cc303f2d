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
        found = fs.DirectoryExists(root + "Contacts\\") &&
                fs.OnSameVolume(root, root + "Contacts\\");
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
