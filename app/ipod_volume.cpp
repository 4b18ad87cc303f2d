/*
 * Runs store's iPod search afresh for each mount check, keeping no result between calls.
 */
#include "app/ipod_volume.h"

#include "store/store.h"

namespace app {

bool IpodMounted(platform::FileSystem& files) {
    return store::FindIpodRoot(files).has_value();
}

// When no iPod is found, the empty optional equals no root, so this gives false.
bool IpodStillMounted(const store::ContactsFolder& folder) {
    return store::FindIpodRoot(folder.Files()) == folder.Root();
}

std::string IpodRootPath(const store::ContactsFolder& folder) {
    return folder.Files().NativePath(folder.Root());
}

} // namespace app
