// The mount-table parser and the drive letters built from it, on any text. Beyond not
// crashing: each letter names one mount point, a folder's drive is the letter it was
// given, and letters survive the volumes going away and coming back.
#include "platform/drive_table.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::vector<std::string> MountPoints(const platform::DriveTable& table) {
    std::vector<std::string> points(26);
    for (int i = 0; i < 26; ++i)
        if (const auto* drive = table.Find(i))
            points[static_cast<std::size_t>(i)] = drive->mountPoint;
    return points;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<platform::Mount> mounts = platform::ParseMountInfo(text);
    for (const auto& mount : mounts) {
        (void)platform::IsStorageVolume(mount);
        (void)platform::IsRemovableLocation(mount.mountPoint);
    }

    platform::DriveTable table;
    table.Update(mounts);
    const platform::DriveTable::Drive* c = table.Find(2);
    Require(c != nullptr && c->mounted && c->mountPoint == "/");
    Require(table.Find(0) == nullptr && table.Find(1) == nullptr);
    Require(table.Find(-1) == nullptr && table.Find(26) == nullptr);

    std::set<std::string> seen;
    for (int i = 3; i < 26; ++i) {
        const auto* drive = table.Find(i);
        if (drive == nullptr)
            continue;
        Require(drive->mounted && !drive->mountPoint.empty() && drive->mountPoint[0] == '/');
        Require(seen.insert(drive->mountPoint).second);
        Require(table.DriveOf(drive->mountPoint) == i);
        // A folder inside belongs to this drive or to one mounted deeper still.
        const int inside = table.DriveOf(drive->mountPoint + "/Contacts");
        Require(inside >= 3 && table.Find(inside)->mountPoint.size() >= drive->mountPoint.size());
    }

    const std::vector<std::string> before = MountPoints(table);
    table.Update({});
    Require(MountPoints(table) == before);
    for (int i = 3; i < 26; ++i)
        if (const auto* drive = table.Find(i))
            Require(!drive->mounted);
    table.Update(mounts);
    Require(MountPoints(table) == before);
    return 0;
}
