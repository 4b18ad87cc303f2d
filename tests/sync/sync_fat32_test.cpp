// The sync engine on a real FAT32 volume (fusefat), from a folder and from a file: the cards
// the iPod's file system takes for one name, a hand-made card in the way, the state beside
// Contacts, and a sync with nothing changed. Skipped (77) where the volume can't be mounted.
#include "platform/filesystem.h"
#include "store/store.h"
#include "sync/local_source.h"
#include "sync/sync_plan.h"
#include "sync/sync_run.h"
#include "tests/store/fat32_volume.h"
#include "tests/support/system_files.h"

#include <fstream>

namespace {

using testsupport::EntriesOf;
using testsupport::ReadBytes;
using testsupport::fat32::Fat32Volume;
using testsupport::fat32::kMountPoint;
namespace fs = std::filesystem;

std::string Person(const std::string& uid, const std::string& name, const std::string& phone) {
    std::string card = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    if (!uid.empty())
        card += "UID:" + uid + "\r\n";
    return card + "N:" + name + ";;;\r\nTEL:" + phone + "\r\nEND:VCARD\r\n";
}

class SyncOnFat32 : public Fat32Volume, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        Fat32Volume::SetUp();
        if (IsSkipped())
            return;
        platform::FileSystem& system = SystemFiles();
        const std::optional<store::ContactsFolder> found = store::DiscoverIpod(system, nullptr);
        ASSERT_TRUE(found.has_value());
        UseFolder(system, found->Root());
        jane = ReadBytes(kMountPoint / "Contacts" / "Jane Doe.vcf");
        ASSERT_FALSE(jane.empty());
        book = work / (GetParam() ? "book" : "book.vcf");
        fs::remove_all(book);
        people = {{"1", Person("u1", "Lee;Ann", "1")},
                  {"2", Person("", "lee;ann", "2")},    // the same file name on FAT
                  {"3", Person("u3", "Doe;Jane", "3")}, // a hand-made card's name
                  {"4", Person("u4", "Roe;Bo", "4")}};
        Save();
    }
    void TearDown() override {
        if (IsSkipped())
            return;
        fs::remove(kMountPoint / "Kinfolio Sync.json");
        for (const char* name : {"Ann Lee.vcf", "ann lee 2.vcf", "Bo Roe.vcf"})
            fs::remove(kMountPoint / "Contacts" / name);
        if (!jane.empty())
            std::ofstream(kMountPoint / "Contacts" / "Jane Doe.vcf", std::ios::binary) << jane;
    }
    void Save() {
        if (GetParam()) {
            fs::remove_all(book);
            fs::create_directory(book);
            for (const auto& [id, card] : people)
                std::ofstream(book / (id + ".vcf"), std::ios::binary) << card;
            return;
        }
        std::ofstream out(book, std::ios::binary);
        for (const auto& [id, card] : people)
            out << card;
    }
    contactsync::SyncPlan Plan() {
        auto source = contactsync::OpenLocalSource(Folder().Files(), book.string());
        return contactsync::PlanSync(Folder(), contactsync::ReadSyncState(Folder()), *source, {});
    }

    fs::path book;
    // The sample image's hand-made card, put back after each case.
    std::string jane;
    std::map<std::string, std::string> people;
};

TEST_P(SyncOnFat32, SyncsOntoTheIpodsOwnFileSystem) {
    contactsync::SyncPlan plan = Plan();
    EXPECT_EQ(plan.Count(contactsync::CardChange::Add), 3u);
    EXPECT_EQ(plan.Count(contactsync::CardChange::Asked), 1u);
    contactsync::SyncSummary summary =
        contactsync::RunSync(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_EQ(summary.added, 3u);
    EXPECT_EQ(summary.skipped, 1u);
    EXPECT_EQ(ReadBytes(kMountPoint / "Contacts" / "Jane Doe.vcf"), jane);
    EXPECT_EQ(store::ListCardNames(Folder()),
              (std::vector<std::string>{"Adam Brown", "Ann Lee", "ann lee 2", "Bo Roe", "Jane Doe",
                                        "Lucie Tremblay", "Zed Brown"}));
    EXPECT_TRUE(fs::is_regular_file(kMountPoint / "Kinfolio Sync.json"));

    // Replaced when asked to, then nothing to do; then one person changed and one gone.
    summary = contactsync::RunSync(Folder(), Plan(), store::ExistingCards::Replace);
    EXPECT_TRUE(summary.Complete());
    EXPECT_NE(ReadBytes(kMountPoint / "Contacts" / "Jane Doe.vcf"), jane);
    EXPECT_TRUE(Plan().ChangesNothing());
    people["1"] = Person("u1", "Lee;Ann", "999");
    people.erase("4");
    Save();
    summary = contactsync::RunSync(Folder(), Plan(), store::ExistingCards::Skip);
    EXPECT_TRUE(summary.Complete());
    EXPECT_EQ(summary.changed, 1u);
    EXPECT_EQ(summary.removed, 1u);
    EXPECT_NE(ReadBytes(kMountPoint / "Contacts" / "Ann Lee.vcf").find("999"), std::string::npos);
    EXPECT_FALSE(fs::exists(kMountPoint / "Contacts" / "Bo Roe.vcf"));
    EXPECT_TRUE(Plan().ChangesNothing());
    // Jane Doe's card is the sync's now: she leaves with the address book.
    people.erase("3");
    Save();
    EXPECT_TRUE(contactsync::RunSync(Folder(), Plan(), store::ExistingCards::Skip).Complete());
    EXPECT_FALSE(fs::exists(kMountPoint / "Contacts" / "Jane Doe.vcf"));
    for (const std::string& name : EntriesOf(kMountPoint))
        EXPECT_NE(name.rfind("~kinfolio", 0), 0u) << name; // no staging folder left
}

INSTANTIATE_TEST_SUITE_P(Sources, SyncOnFat32, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "Folder" : "File";
                         });

} // namespace

int main(int argc, char** argv) {
    return testsupport::fat32::RunTests(argc, argv);
}
