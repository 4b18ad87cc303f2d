// One sync session as the command line runs it, with the command line's asker, on the
// in-memory volume: the iPod stays locked from the plan to the run, the removal question and
// --yes, --replace for a card sync did not write, a lock released for another writer.
#include "app/console_asker.h"
#include "store/writer_lock.h"
#include "sync/sync_session.h"
#include "tests/store/support.h"
#include "tests/support/fake_filesystem.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

const std::string kBook = "C:\\book";
const std::string kContacts = "C:\\Contacts\\";

std::string VCard(int n) {
    const std::string id = std::to_string(n);
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:u" + id + "\r\nN:Lee;Ann" + id +
           ";;;\r\nTEL:555\r\nEND:VCARD\r\n";
}

class SyncSessionTest : public testsupport::StoreTest {
protected:
    void SetUp() override {
        fake.AddDrive('C');
        fake.AddFolder("C:\\iPod_Control");
        fake.AddFolder("C:\\Contacts");
        UseFolder(fake, "C:\\", "windows-1252");
        fake.AddFolder(kBook);
        for (int n = 1; n <= 3; ++n)
            Put(n);
    }
    void Put(int n) { fake.AddFile(kBook + "\\" + std::to_string(n) + ".vcf", VCard(n)); }
    void Drop(int n) { fake.DeleteFile(kBook + "\\" + std::to_string(n) + ".vcf"); }

    // A whole sync as the command line runs it with these answers; what it said on stderr
    // goes to errors.
    std::optional<contactsync::SyncSummary> Sync(app::ConsoleAnswers answers, bool terminal,
                                                 const std::string& typed = "") {
        std::istringstream input(typed);
        errors.str("");
        app::ConsoleAsker asker(answers, input, errors, [](const std::string&) {
            return std::optional<std::string>();
        }, terminal);
        contactsync::SyncSession session(Folder(), {}, asker);
        const contactsync::SyncPlan plan = session.Plan({kBook, "", ""}, {});
        // Another writer finds the iPod taken from the plan on.
        EXPECT_THROW(store::WriterLock other(Folder()), store::StoreError);
        const std::optional<store::ExistingCards> existing = session.Ask(plan);
        if (!existing)
            return std::nullopt;
        contactsync::SyncSummary summary = session.Run(plan, *existing, {});
        // and has it again once the run is over.
        EXPECT_NO_THROW(store::WriterLock other(Folder()));
        return summary;
    }

    platform::testing::FakeFileSystem fake;
    std::ostringstream errors;
};

TEST_F(SyncSessionTest, RemovingMostCardsIsAskedOnATerminalAndElseOnlyYesSaysYes) {
    ASSERT_EQ(Sync({}, false)->added, 3u);
    Drop(1);
    Drop(2);
    EXPECT_EQ(Sync({}, false), std::nullopt);
    EXPECT_EQ(errors.str(), "kinfolio: This sync removes 2 cards of the 3 cards that sync wrote "
                            "on the iPod. Remove them? No terminal to answer on: give --yes to "
                            "remove them.\n");
    EXPECT_EQ(Sync({}, true, "n\n"), std::nullopt);
    EXPECT_EQ(errors.str(), "This sync removes 2 cards of the 3 cards that sync wrote on the "
                            "iPod. Remove them? [y/N] ");
    EXPECT_EQ(fake.Entries("C:\\Contacts").size(), 3u);
    EXPECT_EQ(Sync({.yes = true}, false)->removed, 2u);
    EXPECT_EQ(fake.Entries("C:\\Contacts"), std::vector<std::string>{"Ann3 Lee.vcf"});
}

TEST_F(SyncSessionTest, ACardSyncDidNotWriteIsReplacedWithReplaceOnly) {
    fake.AddFile(kContacts + "Ann2 Lee.vcf", "hand-made");
    const std::optional<contactsync::SyncSummary> skipped = Sync({}, true);
    ASSERT_TRUE(skipped);
    EXPECT_EQ(skipped->skipped, 1u);
    EXPECT_EQ(fake.Content(kContacts + "Ann2 Lee.vcf"), "hand-made");
    EXPECT_EQ(errors.str(), "") << "--replace answers without a question";
    const std::optional<contactsync::SyncSummary> replaced = Sync({.replace = true}, true);
    ASSERT_TRUE(replaced);
    EXPECT_NE(fake.Content(kContacts + "Ann2 Lee.vcf"), "hand-made");
}

TEST_F(SyncSessionTest, ALockReleasedAfterThePlanIsTakenAgainForTheRun) {
    std::istringstream input;
    app::ConsoleAsker asker({}, input, errors, {}, false);
    contactsync::SyncSession session(Folder(), {}, asker);
    const contactsync::SyncPlan plan = session.Plan({kBook, "", ""}, {});
    session.Release();
    EXPECT_NO_THROW(store::WriterLock other(Folder()));
    {
        const store::WriterLock other(Folder());
        EXPECT_THROW(session.Run(plan, store::ExistingCards::Skip, {}), store::StoreError);
    }
    EXPECT_EQ(session.Run(plan, store::ExistingCards::Skip, {}).added, 3u);
}

} // namespace
