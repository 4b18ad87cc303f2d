#include "app/ipod_volume.h"

#include "platform/filesystem.h"
#include "store/store.h"

namespace app {

bool FindMountedIpod() {
    return store::FindiPodDrive(nullptr) == store::DiscoveryOutcome::Found;
}

bool IpodStillMounted() {
    const std::string before = store::ContactsDir;
    // Another iPod found in its place is not the one the list shows.
    return !before.empty() && FindMountedIpod() && store::ContactsDir == before;
}

std::string IpodRootPath() {
    // The contacts folder is the root followed by "Contacts" and a separator.
    std::string root = store::ContactsDir;
    if (!root.empty())
        root.pop_back();
    root.erase(root.find_last_of("/\\") + 1);
    return platform::fileSystem().NativePath(root);
}

} // namespace app
