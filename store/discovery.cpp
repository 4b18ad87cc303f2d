#include "store/internal.h"

namespace store {

namespace {

// A Contacts that leads off the iPod's volume (a symbolic link) is no contacts folder of
// this iPod: cards written there would never reach it.
bool HasOwnContactsFolder(platform::FileSystem& fs, const ContactsFolder& folder) {
    return fs.DirectoryExists(folder.Path()) && fs.OnSameVolume(folder.Root(), folder.Path());
}

} // namespace

std::optional<std::string> FindIpodRoot(platform::FileSystem& fs) {
    for (const std::string& root : fs.VolumeRoots()) {
        const ContactsFolder folder(fs, root);
        if (!fs.DirectoryExists(folder.RootPathOf("iPod_Control")))
            continue;
        // The first volume that holds iPod_Control decides.
        if (HasOwnContactsFolder(fs, folder))
            return folder.Root();
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<ContactsFolder> DiscoverIpod(platform::FileSystem& fs, const NoIpodPrompt& prompt) {
    for (;;) {
        if (std::optional<std::string> root = FindIpodRoot(fs))
            return ContactsFolder(fs, *root);
        if (!prompt || prompt() == NoIpodChoice::Exit)
            return std::nullopt;
    }
}

ContactsFolder UseIpodAt(platform::FileSystem& fs, const std::string& root) {
    ContactsFolder folder(fs, root);
    auto refuse = [&](const std::string& why) {
        throw StoreError("No iPod found at \"" + fs.NativePath(root) + "\": " + why, root);
    };
    if (!fs.DirectoryExists(folder.RootPathOf("iPod_Control")))
        refuse("it has no iPod_Control folder.");
    if (!fs.DirectoryExists(folder.Path()))
        refuse("it has no Contacts folder.");
    // As the search: cards written through a link to another volume never reach the iPod.
    if (!HasOwnContactsFolder(fs, folder))
        refuse("its Contacts folder leads to another volume, where the iPod would never see "
               "the cards.");
    return folder;
}

} // namespace store
