#include "store/internal.h"

namespace store {

void FindiPodDrive(const PromptNoiPod& prompt) {
    platform::FileSystem& fs = platform::fileSystem();
    internal::ForgetContactsDir();
    IpodFound = false;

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
        if (!fs.DirectoryExists(root + "iPod_Control\\")) {
            IpodFound = false;
            continue;
        }
        IpodFound = true;
        if (fs.DirectoryExists(root + "Contacts\\"))
            ContactsDir = root + "Contacts\\";
        else
            IpodFound = false;
        break;
    }

    // Without a prompt nobody can ask to check again: that counts as Exit.
    if (!IpodFound && (!prompt || prompt() == kPromptExit))
        ExitRequested = true;
}

void DiscoverIpod(const PromptNoiPod& prompt) {
    for (;;) {
        FindiPodDrive(prompt);
        if (ExitRequested || IpodFound)
            return;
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
