// The mount-table parser and the search order of volumes built from it, on any text. Beyond
// not crashing: the root file system comes first; every other entry is the folder of one
// storage volume (the top mount of its folder, no optical disc), given once, ending in "/";
// every such volume is there; the removable-media folders come before the rest, each group
// in path order.
#include "platform/mount_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

bool IsOpticalDisc(const platform::Mount& mount) {
    return mount.type == "iso9660" || mount.type == "udf";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<platform::Mount> mounts = platform::ParseMountInfo(text);
    // The top storage mount of each folder but the root: the volumes the order must hold.
    std::map<std::string, const platform::Mount*> top;
    for (const auto& mount : mounts) {
        (void)platform::IgnoresLetterCase(mount);
        (void)platform::IsRemovableLocation(mount.mountPoint);
        if (platform::IsStorageVolume(mount)) {
            Require(!mount.mountPoint.empty() && mount.mountPoint[0] == '/');
            if (mount.mountPoint != "/")
                top[mount.mountPoint] = &mount;
        }
    }
    std::set<std::string> expected;
    for (const auto& [point, mount] : top)
        if (!IsOpticalDisc(*mount))
            expected.insert(point + "/");

    const std::vector<std::string> order = platform::StorageVolumeOrder(mounts);
    Require(!order.empty() && order.front() == "/");
    std::set<std::string> seen;
    bool pastRemovable = false;
    std::string previous;
    for (std::size_t i = 1; i < order.size(); ++i) {
        const std::string& folder = order[i];
        Require(folder.size() > 1 && folder.back() == '/');
        Require(seen.insert(folder).second);
        Require(expected.count(folder) == 1);
        const std::string point = folder.substr(0, folder.size() - 1);
        const bool removable = platform::IsRemovableLocation(point);
        // Once past the removable-media folders, none comes again; path order in each group.
        Require(!(removable && pastRemovable));
        if (!removable && !pastRemovable) {
            pastRemovable = true;
            previous.clear();
        }
        Require(previous.empty() || previous < point);
        previous = point;
    }
    Require(seen == expected);
    // The same text gives the same order.
    Require(platform::StorageVolumeOrder(platform::ParseMountInfo(text)) == order);
    return 0;
}
