// The store on a real FAT32 volume: a disk image mounted with fusefat at /media/IPOD inside
// a private mount namespace of this process, found through the system's own file system
// layer. Reported as skipped (exit code 77) where such a mount can't be made.
#include "fat32_volume.h"
#include "platform/filesystem.h"
#include "store/import.h"
#include "store/store.h"
#include "support.h"
#include "tests/support/system_files.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using testsupport::CardText;
using testsupport::EntriesOf;
using testsupport::ReadBytes;
namespace fs = std::filesystem;

using namespace testsupport::fat32;

TEST_F(Fat32Volume, DiscoverWriteListReadExportDelete) {
    // Discovery through the system's mount table; the folder is spelt IPOD_CONTROL.
    ASSERT_TRUE(fs::is_directory(kMountPoint / "IPOD_CONTROL"));
    auto& system = SystemFiles();
    const std::vector<std::string> roots = system.VolumeRoots();
    EXPECT_NE(std::find(roots.begin(), roots.end(), "/media/IPOD/"), roots.end());
    const std::optional<store::ContactsFolder> found = store::DiscoverIpod(system, [] {
        ADD_FAILURE() << "the iPod was not found";
        return store::NoIpodChoice::Exit;
    });
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Path(), "/media/IPOD/Contacts/");
    UseFolder(system, found->Root());

    const fs::path current = fs::current_path();
    const std::vector<std::string> samples = {"Adam Brown", "Jane Doe", "Lucie Tremblay",
                                              "Zed Brown"};
    EXPECT_EQ(store::ListCardNames(Folder()), samples);
    EXPECT_EQ(fs::current_path(), current);

    // Write, replace and read back.
    store::ContactCard card{"Marie",
                            "Curie",
                            "36 quai de B\xc3\xa9thune",
                            "Paris",
                            "IDF",
                            "France",
                            "555-0101",
                            "555-0102",
                            "marie@example.org",
                            "www.example.org",
                            "Two Nobel prizes"};
    const fs::path cardPath = kMountPoint / "Contacts" / "Marie Curie.vcf";
    store::WriteCardFile(Folder(), store::CardFileName(card), store::EncodeCardLines(card, Folder().CardEncoding()));
    card.Note = "Two Nobel prizes, physics and chemistry";
    ASSERT_TRUE(store::CardFileExists(Folder(), "Marie Curie.vcf"));
    store::WriteCardFile(Folder(), store::CardFileName(card), store::EncodeCardLines(card, Folder().CardEncoding()));
    auto names = store::ListCardNames(Folder());
    EXPECT_EQ(names, (std::vector<std::string>{"Adam Brown", "Jane Doe", "Lucie Tremblay",
                                               "Marie Curie", "Zed Brown"}));
    EXPECT_EQ(store::ReadCardFile(Folder(), "Marie Curie.vcf"), card);
    EXPECT_EQ(store::ReadCardFile(Folder(), "Jane Doe.vcf").LastName, "Doe");
    const std::string bytes = ReadBytes(cardPath);
    EXPECT_EQ(bytes, CardText(store::EncodeCardLines(card, Folder().CardEncoding())));

    // Export out of the volume, then onto the card itself.
    {
        store::CardExport exporter(Folder(), "Marie Curie.vcf");
        exporter.CopyTo((work / "exported.vcf").string());
        EXPECT_THROW(exporter.CopyTo(cardPath.string()), store::StoreError);
        EXPECT_THROW(exporter.CopyTo("/media/IPOD/CONTACTS/MARIE CURIE.VCF"), store::StoreError);
    }
    EXPECT_EQ(ReadBytes(work / "exported.vcf"), bytes);
    store::ListCardNames(Folder());
    EXPECT_EQ(ReadBytes(cardPath), bytes);

    // A name the FAT file system can't hold touches nothing.
    try {
        store::WriteCardFile(Folder(), "Jean:Luc Picard.vcf", store::BuildCardLines(card));
        ADD_FAILURE() << "a name with \":\" was written";
    } catch (const store::StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("/media/IPOD/Contacts/Jean:Luc Picard.vcf"),
                  std::string::npos)
            << error.what();
    }

    // The same card under another letter case is the same file on FAT: replaced, not doubled.
    ASSERT_TRUE(store::CardFileExists(Folder(), "MARIE CURIE.vcf"));
    card.Note = "Replaced through another spelling";
    store::WriteCardFile(Folder(), "MARIE CURIE.vcf", store::BuildCardLines(card));
    EXPECT_EQ(store::ReadCardFile(Folder(), "Marie Curie.vcf"), card);
    EXPECT_EQ(store::ListCardNames(Folder()).size(), 5u);

    store::DeleteCardFile(Folder(), "MARIE CURIE");
    EXPECT_EQ(store::ListCardNames(Folder()), samples);
    EXPECT_EQ(EntriesOf(kMountPoint / "Contacts"),
              (std::vector<std::string>{"Adam Brown.vcf", "Jane Doe.vcf", "Lucie Tremblay.vcf",
                                        "Zed Brown.vcf"}));

    // What was written is on the image once it is unmounted.
    const auto kept = store::BuildCardLines(testsupport::Named("Kept", "Card"));
    store::WriteCardFile(Folder(), "Kept Card.vcf", kept);
    ASSERT_EQ(::chdir("/"), 0);
    ASSERT_TRUE(Shell(Quoted(kTools / "ipod-image") + " umount " + Quoted(kMountPoint)));
    mounted = false;
    ASSERT_TRUE(Shell("MTOOLS_SKIP_CHECK=1 mtype -i " + Quoted(image) +
                      " '::/Contacts/Kept Card.vcf' > " + Quoted(work / "kept.vcf")));
    EXPECT_EQ(ReadBytes(work / "kept.vcf"), CardText(kept));
}

// An import onto an iPod that fills up midway: the volume is filled beforehand (with mtools,
// on the image) to a few kilobytes short of full, so that the import runs out of room after
// a few cards. The cards written before stay whole, the one that failed leaves no trace, and
// the summary says how many were written and which card failed.
TEST_F(Fat32Volume, ImportOntoAFullVolumeKeepsOnlyWholeCards) {
    const fs::path full = work / "full.img";
    const fs::path mountPoint = "/media/FULL";
    ASSERT_TRUE(Shell(Quoted(kTools / "ipod-image") + " make " + Quoted(full) +
                      " --cards 0 --size 33 >/dev/null"));
    // What is free, less 16 KB, goes to one filler file.
    ASSERT_TRUE(Shell("fill=$(( $(MTOOLS_SKIP_CHECK=1 mdir -i " + Quoted(full) +
                      " ::/ | sed -n 's/^ *\\([0-9 ]*\\) bytes free.*/\\1/p' | tr -d ' ')"
                      " - 16384 )) && head -c $fill /dev/zero > " +
                      Quoted(work / "filler") + " && MTOOLS_SKIP_CHECK=1 mcopy -i " + Quoted(full) +
                      " " + Quoted(work / "filler") + " ::/filler"));
    fs::create_directory(mountPoint);
    ASSERT_TRUE(
        Shell(Quoted(kTools / "ipod-image") + " mount " + Quoted(full) + " " + Quoted(mountPoint)));
    const Unmount unmount{mountPoint};

    std::string book;
    for (int i = 0; i < 40; ++i)
        book += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person;P" + std::to_string(i) +
                ";;;\r\nNOTE:" + std::string(2000, 'x') + "\r\nEND:VCARD\r\n";
    const fs::path bookPath = work / "book.vcf";
    {
        std::ofstream out(bookPath, std::ios::binary);
        out << book;
    }
    UseFolder(SystemFiles(), mountPoint.string());
    const store::ImportPlan plan = store::PlanImport(Folder(), {bookPath.string()});
    ASSERT_EQ(plan.people, 40u);
    const std::vector<store::PlannedCard> cards = store::PlannedCards(Folder(), plan.files);
    const store::ImportSummary summary = store::RunImport(Folder(), plan, store::ExistingCards::Skip);
    ASSERT_TRUE(summary.failure.has_value()) << store::DescribeSummary(summary);
    EXPECT_GT(summary.imported, 0u);
    EXPECT_LT(summary.imported, 40u);
    const std::string text = store::DescribeSummary(summary);
    EXPECT_NE(text.find("stopped after " + std::to_string(summary.imported)), std::string::npos)
        << text;
    EXPECT_NE(text.find(cards[summary.imported].fileName), std::string::npos) << text;

    // Exactly the cards written, each whole; no temporary file left behind.
    const std::vector<std::string> entries = EntriesOf(mountPoint / "Contacts");
    EXPECT_EQ(entries.size(), summary.imported);
    for (std::size_t i = 0; i < summary.imported; ++i)
        EXPECT_EQ(ReadBytes(mountPoint / "Contacts" / cards[i].fileName), cards[i].bytes)
            << cards[i].fileName;
}

// An import onto the iPod that discovery found in the mount table: its new cards go
// through a staging folder at the iPod's root, which is gone when the import ends. A staging
// folder that a killed import left (a partial card in it) goes with the next import; one that
// another running process holds stays until that process ends.
TEST_F(Fat32Volume, ImportStagingFoldersOnTheIpod) {
    const fs::path stageImage = work / "stage.img";
    const fs::path mountPoint = "/media/STAGE";
    ASSERT_TRUE(Shell(Quoted(kTools / "ipod-image") + " make " + Quoted(stageImage) +
                      " --cards 0 >/dev/null"));
    fs::create_directory(mountPoint);
    ASSERT_TRUE(Shell(Quoted(kTools / "ipod-image") + " mount " + Quoted(stageImage) + " " +
                      Quoted(mountPoint)));
    const Unmount unmount{mountPoint};
    if (mounted) { // the first test's iPod would be found first
        ASSERT_EQ(::chdir("/"), 0);
        ASSERT_TRUE(Shell(Quoted(kTools / "ipod-image") + " umount " + Quoted(kMountPoint)));
        mounted = false;
    }
    const std::optional<store::ContactsFolder> found =
        store::DiscoverIpod(SystemFiles(), nullptr);
    ASSERT_TRUE(found.has_value());
    ASSERT_EQ(found->Path(), "/media/STAGE/Contacts/");
    UseFolder(SystemFiles(), found->Root());

    // What a killed import leaves: its folder with a partial card, unlocked.
    const fs::path killed = mountPoint / "~kinfolio0badf00d.tmp";
    fs::create_directory(killed);
    {
        std::ofstream partial(killed / "~kinfolio12345678.tmp", std::ios::binary);
        partial << "BEGIN:VCARD\r\nN:Ha";
    }
    // A folder another process holds, as a running import does.
    const fs::path held = mountPoint / "~kinfolio0000beef.tmp";
    fs::create_directory(held);
    // A child process holds the lock until its parent lets it go (or fails and leaves).
    struct Holder {
        int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
        pid_t pid = -1;
        void Release() {
            if (pid <= 0)
                return;
            ::close(toChild[1]);
            int status = 0;
            ::waitpid(pid, &status, 0);
            pid = -1;
        }
        ~Holder() { Release(); }
    } holder;
    ASSERT_EQ(::pipe(holder.toChild), 0);
    ASSERT_EQ(::pipe(holder.fromChild), 0);
    holder.pid = ::fork();
    ASSERT_GE(holder.pid, 0);
    if (holder.pid == 0) {
        ::close(holder.toChild[1]);
        std::error_code ec;
        auto lock = SystemFiles().OpenLocked((held / "~kinfolio.lock").string(), ec);
        const char ready = lock ? 'y' : 'n';
        (void)!::write(holder.fromChild[1], &ready, 1);
        char done;
        (void)!::read(holder.toChild[0], &done, 1); // until the parent closes its end
        std::_Exit(0);
    }
    ::close(holder.toChild[0]);
    ::close(holder.fromChild[1]);
    char ready = 0;
    ASSERT_EQ(::read(holder.fromChild[0], &ready, 1), 1);
    ASSERT_EQ(ready, 'y');

    std::string book;
    for (int i = 0; i < 5; ++i)
        book +=
            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person;P" + std::to_string(i) + ";;;\r\nEND:VCARD\r\n";
    {
        std::ofstream out(work / "stage.vcf", std::ios::binary);
        out << book;
    }
    const store::ImportSummary summary = store::RunImport(Folder(), 
        store::PlanImport(Folder(), {(work / "stage.vcf").string()}), store::ExistingCards::Skip);
    EXPECT_TRUE(summary.Complete()) << store::DescribeSummary(summary);
    EXPECT_EQ(summary.imported, 5u);
    EXPECT_EQ(EntriesOf(mountPoint / "Contacts").size(), 5u);
    std::vector<std::string> staging;
    for (const std::string& name : EntriesOf(mountPoint))
        if (name.rfind("~kinfolio", 0) == 0)
            staging.push_back(name);
    EXPECT_EQ(staging, std::vector<std::string>{"~kinfolio0000beef.tmp"});

    // Once its process has ended, the next program start takes it away.
    holder.Release();
    store::RemoveImportLeftovers(Folder());
    EXPECT_FALSE(fs::exists(held));
}

} // namespace

int main(int argc, char** argv) {
    return testsupport::fat32::RunTests(argc, argv);
}
