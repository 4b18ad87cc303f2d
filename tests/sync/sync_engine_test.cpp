// The sync engine against file and folder sources, on the in-memory volume: what it adds,
// changes, removes and keeps, the state it keeps on the iPod, and how it ends when the
// source or the iPod fails midway.
#include "store/import.h"
#include "store/store.h"
#include "store/writer_lock.h"
#include "sync/local_source.h"
#include "sync/sync_plan.h"
#include "sync/sync_report.h"
#include "sync/sync_run.h"
#include "sync/sync_state.h"
#include "tests/store/support.h"
#include "tests/support/fake_filesystem.h"

#include <functional>
#include <gtest/gtest.h>

#include <map>

namespace {

using contactsync::CardChange;
using contactsync::SyncPlan;
using contactsync::SyncSummary;

const std::string kContacts = "C:\\Contacts\\";
const std::string kState = "C:\\Kinfolio Sync.json";

// One person's card as an address book holds it; uid empty: none.
std::string VCard(const std::string& uid, const std::string& last, const std::string& first,
                  const std::string& phone) {
    std::string text = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    if (!uid.empty())
        text += "UID:" + uid + "\r\n";
    return text + "N:" + last + ";" + first + ";;;\r\nTEL:" + phone + "\r\nEND:VCARD\r\n";
}

enum class Kind { File, Folder };

// An address book kept as one .vcf file, or as a folder of one .vcf file per person.
class Book {
public:
    // root: the book's path without ".vcf".
    Book(platform::testing::FakeFileSystem& fake, Kind kind, std::string root = "C:\\book")
        : fake_(fake), kind_(kind), root_(std::move(root)) {}

    void Put(const std::string& id, std::string card) { cards_[id] = std::move(card); }
    void Clear() { cards_.clear(); }
    void Drop(const std::string& id) { cards_.erase(id); }

    // Writes the book as it is now, and removes the files of people gone from a folder.
    void Save() {
        if (kind_ == Kind::File) {
            std::string text;
            for (const auto& [id, card] : cards_)
                text += card;
            fake_.AddFile(Path(), text);
            return;
        }
        fake_.AddFolder(Path());
        for (const std::string& name : fake_.Entries(Path()))
            fake_.DeleteFile(Path() + "\\" + name);
        for (const auto& [id, card] : cards_)
            fake_.AddFile(Path() + "\\" + id + ".vcf", card);
    }
    std::string Path() const { return kind_ == Kind::File ? root_ + ".vcf" : root_; }

private:
    platform::testing::FakeFileSystem& fake_;
    Kind kind_;
    std::string root_;
    std::map<std::string, std::string> cards_;
};

// A source whose fetch fails after handing over a number of entries, as a server stopped
// midway does.
class StoppingSource : public contactsync::Source {
public:
    StoppingSource(std::unique_ptr<contactsync::Source> source, std::size_t entries)
        : source_(std::move(source)), entries_(entries) {}
    std::string Id() const override { return source_->Id(); }
    contactsync::Listing List(const contactsync::Listing& previous) override {
        return source_->List(previous);
    }
    void Fetch(const std::vector<std::string>& refs, const contactsync::ReceiveEntry& receive,
               const contactsync::FetchProgress& progress) override {
        std::size_t received = 0;
        source_->Fetch(
            refs,
            [&](const contactsync::SourceEntry& entry, std::string_view text) {
                if (received++ == entries_)
                    throw contactsync::SourceError("Cannot read \"" + entry.ref + "\": gone.");
                receive(entry, text);
            },
            progress);
    }

private:
    std::unique_ptr<contactsync::Source> source_;
    std::size_t entries_;
};

// The state's text with its first card changed as edit says.
std::string WithFirstCard(const contactsync::SyncState& state,
                          const std::function<void(contactsync::SyncedCard&)>& edit) {
    contactsync::SyncState changed;
    for (const contactsync::SyncedSource& source : state.sources) {
        contactsync::SyncedSource copy(source.id, source.token);
        for (const contactsync::EntryView view : source.Entries()) {
            contactsync::SyncedEntry entry = view.Value();
            if (changed.sources.empty() && copy.EntryCount() == 0 && !entry.cards.empty())
                edit(entry.cards[0]);
            copy.Add(entry);
        }
        changed.sources.push_back(copy);
    }
    return contactsync::StateToText(changed);
}

class SyncEngine : public testsupport::StoreTestWithParam<Kind> {
protected:
    void SetUp() override {
        fake.AddDrive('C');
        fake.AddFolder("C:\\iPod_Control");
        fake.AddFolder("C:\\Contacts");
        UseIpod();
        FreshBook();
    }
    // Four people with UIDs, and an iPod that no sync has seen.
    void FreshBook() {
        book.Clear();
        for (int i = 0; i < 4; ++i)
            book.Put("p" + std::to_string(i),
                     VCard("uid-" + std::to_string(i), "Person", "P" + std::to_string(i),
                           "555-000" + std::to_string(i)));
        book.Save();
    }
    // The iPod at C:\, as a program that finds it sees it: a contacts folder of its own.
    void UseIpod() { UseFolder(fake, "C:\\", "windows-1252"); }

    SyncPlan Plan() { return PlanOf(book); }
    SyncPlan PlanOf(const Book& from) {
        auto source = contactsync::OpenLocalSource(fake, from.Path());
        return contactsync::PlanSync(Folder(), contactsync::ReadSyncState(Folder()), *source, {});
    }
    SyncSummary Sync(store::ExistingCards existing = store::ExistingCards::Skip) {
        return contactsync::RunSync(Folder(), Plan(), existing);
    }
    SyncSummary SyncFrom(const Book& from) {
        return contactsync::RunSync(Folder(), PlanOf(from), store::ExistingCards::Skip);
    }
    contactsync::SyncState State() { return contactsync::StateFromText(fake.Content(kState)); }
    std::string Card(const std::string& fileName) const {
        return fake.Content(kContacts + fileName);
    }
    // The card names the list shows.
    std::vector<std::string> Names() { return store::ListCardNames(Folder()); }
    void ExpectNothingToDo() {
        const SyncPlan plan = Plan();
        EXPECT_TRUE(plan.ChangesNothing()) << Describe(plan);
        EXPECT_TRUE(plan.problems.empty());
    }
    static std::string Describe(const SyncPlan& plan) {
        std::string text;
        for (const std::string& line : contactsync::DescribeChanges(plan))
            text += line + "\n";
        return text;
    }

    platform::testing::FakeFileSystem fake;
    Book book{fake, GetParam()};
};

TEST_P(SyncEngine, FirstSyncWritesEveryPersonAsImportWritesThem) {
    const SyncPlan plan = Plan();
    EXPECT_EQ(plan.Count(CardChange::Add), 4u);
    EXPECT_EQ(plan.kept, 0u);
    const SyncSummary summary = contactsync::RunSync(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_TRUE(summary.Complete());
    EXPECT_EQ(summary.added, 4u);
    EXPECT_EQ(Names(),
              (std::vector<std::string>{"P0 Person", "P1 Person", "P2 Person", "P3 Person"}));
    // Byte for byte what an import of the person writes.
    fake.AddFile("C:\\one.vcf", VCard("uid-2", "Person", "P2", "555-0002"));
    const std::vector<store::PlannedCard> imported = store::PlannedCards(Folder(), {"C:\\one.vcf"});
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_EQ(Card("P2 Person.vcf"), imported[0].bytes);
    // The state is at the iPod's root, not among the cards.
    EXPECT_TRUE(fake.HasFile(kState));
    EXPECT_EQ(fake.Entries("C:\\Contacts").size(), 4u);
    const auto state = contactsync::StateFromText(fake.Content(kState));
    ASSERT_EQ(state.sources.size(), 1u);
    EXPECT_EQ(state.sources[0].id, book.Path());
    EXPECT_EQ(state.CardCount(), 4u);
}

TEST_P(SyncEngine, NothingChangedWritesNothing) {
    ASSERT_TRUE(Sync().Complete());
    const std::string state = fake.Content(kState);
    const int syncs = fake.syncVolumeCalls();
    const SyncPlan plan = Plan();
    EXPECT_TRUE(plan.ChangesNothing()) << Describe(plan);
    EXPECT_EQ(plan.kept, 4u);
    const SyncSummary summary = contactsync::RunSync(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_TRUE(summary.Complete());
    EXPECT_EQ(summary.added + summary.changed + summary.removed, 0u);
    EXPECT_EQ(summary.kept, 4u);
    EXPECT_EQ(fake.syncVolumeCalls(), syncs);
    EXPECT_EQ(fake.Content(kState), state);
}

// One person changed, one deleted, one added in the address book, as the next sync sees it.
struct EditCase {
    const char* what;
    void (*edit)(Book&);
    std::size_t added, changed, removed, kept;
    std::vector<std::string> names;
};

const EditCase kEdits[] = {
    {"one changed",
     [](Book& b) { b.Put("p1", VCard("uid-1", "Person", "P1", "999")); },
     0,
     1,
     0,
     3,
     {"P0 Person", "P1 Person", "P2 Person", "P3 Person"}},
    {"one deleted",
     [](Book& b) { b.Drop("p2"); },
     0,
     0,
     1,
     3,
     {"P0 Person", "P1 Person", "P3 Person"}},
    {"one added",
     [](Book& b) { b.Put("p9", VCard("uid-9", "Added", "Ann", "1")); },
     1,
     0,
     0,
     4,
     {"Ann Added", "P0 Person", "P1 Person", "P2 Person", "P3 Person"}},
    {"one renamed",
     [](Book& b) { b.Put("p3", VCard("uid-3", "Renamed", "P3", "3")); },
     0,
     1,
     0,
     3,
     {"P0 Person", "P1 Person", "P2 Person", "P3 Renamed"}},
    {"a card without UID",
     [](Book& b) { b.Put("p8", VCard("", "Nouid", "Nat", "8")); },
     1,
     0,
     0,
     4,
     {"Nat Nouid", "P0 Person", "P1 Person", "P2 Person", "P3 Person"}},
};

TEST_P(SyncEngine, ChangesInTheBookReachTheIpod) {
    for (const EditCase& edit : kEdits) {
        SCOPED_TRACE(edit.what);
        fake.DeleteFile(kState);
        for (const std::string& name : fake.Entries("C:\\Contacts"))
            fake.DeleteFile(kContacts + name);
        FreshBook();
        ASSERT_TRUE(Sync().Complete());
        edit.edit(book);
        book.Save();
        const SyncSummary summary = Sync();
        EXPECT_TRUE(summary.Complete());
        EXPECT_EQ(summary.added, edit.added);
        EXPECT_EQ(summary.changed, edit.changed);
        EXPECT_EQ(summary.removed, edit.removed);
        EXPECT_EQ(summary.kept, edit.kept);
        EXPECT_EQ(Names(), edit.names);
        ExpectNothingToDo();
    }
}

// A card the user changed on the iPod is theirs: left as it is and named, unless the user
// says to replace it; a card the user removed is written again.
TEST_P(SyncEngine, ACardChangedOnTheIpodIsLeftUnlessReplaced) {
    ASSERT_TRUE(Sync().Complete());
    const std::string original = Card("P1 Person.vcf");
    fake.AddFile(kContacts + "P1 Person.vcf", "changed by hand");
    fake.DeleteFile(kContacts + "P2 Person.vcf");
    const SyncPlan plan = Plan();
    ASSERT_EQ(plan.Count(CardChange::Asked), 1u);
    EXPECT_NE(Describe(plan).find("changed on the iPod since sync wrote it): P1 Person.vcf"),
              std::string::npos)
        << Describe(plan);
    SyncSummary summary = contactsync::RunSync(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_FALSE(summary.Complete());
    EXPECT_EQ(summary.changed, 0u);
    EXPECT_EQ(summary.added, 1u);
    EXPECT_EQ(summary.skipped, 1u);
    EXPECT_EQ(Card("P1 Person.vcf"), "changed by hand");
    EXPECT_TRUE(fake.HasFile(kContacts + "P2 Person.vcf"));
    // Why the sync is not complete is said, by name.
    const std::vector<std::string> problems = contactsync::DescribeSyncProblems(summary);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("\"P1 Person.vcf\""), std::string::npos) << problems[0];

    summary = Sync(store::ExistingCards::Replace);
    EXPECT_TRUE(summary.Complete());
    EXPECT_EQ(summary.changed, 1u);
    EXPECT_EQ(Card("P1 Person.vcf"), original);
    ExpectNothingToDo();
}

// A person gone from the book whose card the user changed on the iPod keeps the card: it is
// the user's from then on, and no later sync removes it.
TEST_P(SyncEngine, ACardChangedOnTheIpodIsNotRemoved) {
    ASSERT_TRUE(Sync().Complete());
    fake.AddFile(kContacts + "P2 Person.vcf", "changed by hand");
    book.Drop("p2");
    book.Drop("p3");
    book.Save();
    const SyncSummary summary = Sync();
    EXPECT_TRUE(summary.Complete());
    EXPECT_EQ(summary.removed, 1u);
    EXPECT_EQ(summary.leftAlone, std::vector<std::string>{"P2 Person.vcf"});
    EXPECT_EQ(Card("P2 Person.vcf"), "changed by hand");
    EXPECT_FALSE(fake.HasFile(kContacts + "P3 Person.vcf"));
    EXPECT_EQ(State().CardCount(), 2u);
    ExpectNothingToDo();
}

// The check before each removal and write over a card holds at the run too: a card changed
// between the plan and the run (the user was asked meanwhile) is left.
TEST_P(SyncEngine, ACardChangedAfterThePlanIsLeft) {
    ASSERT_TRUE(Sync().Complete());
    book.Drop("p0");
    book.Put("p1", VCard("uid-1", "Person", "P1", "999"));
    book.Save();
    const SyncPlan plan = Plan();
    ASSERT_EQ(plan.Removed(), 1u);
    ASSERT_EQ(plan.Count(CardChange::Change), 1u);
    fake.AddFile(kContacts + "P0 Person.vcf", "changed meanwhile");
    fake.AddFile(kContacts + "P1 Person.vcf", "changed meanwhile too");
    const SyncSummary summary = contactsync::RunSync(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_EQ(summary.removed + summary.changed, 0u);
    EXPECT_EQ(summary.leftAlone.size(), 2u);
    EXPECT_EQ(Card("P0 Person.vcf"), "changed meanwhile");
    EXPECT_EQ(Card("P1 Person.vcf"), "changed meanwhile too");
    EXPECT_EQ(State().CardCount(), 2u); // P2 and P3: the other two are the user's
}

TEST_P(SyncEngine, CardsSyncDidNotWriteAreLeftAlone) {
    fake.AddFile(kContacts + "Hand Made.vcf", "hand-made");
    ASSERT_TRUE(Sync().Complete());
    book.Drop("p0");
    book.Drop("p1");
    book.Save();
    ASSERT_TRUE(Sync().Complete());
    EXPECT_EQ(Card("Hand Made.vcf"), "hand-made");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Hand Made", "P2 Person", "P3 Person"}));
}

TEST_P(SyncEngine, ANameHeldByAHandMadeCardIsAskedAbout) {
    fake.AddFile(kContacts + "P1 Person.vcf", "hand-made");
    SyncPlan plan = Plan();
    ASSERT_EQ(plan.Count(CardChange::Asked), 1u);
    // Skipped: the hand-made card stays, the rest is synced, and the sync isn't complete.
    SyncSummary summary = contactsync::RunSync(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_EQ(summary.skipped, 1u);
    EXPECT_EQ(summary.added, 3u);
    EXPECT_FALSE(summary.Complete());
    EXPECT_EQ(Card("P1 Person.vcf"), "hand-made");
    // Asked again next time; replaced, the card is the sync's from then on.
    plan = Plan();
    ASSERT_EQ(plan.Count(CardChange::Asked), 1u);
    summary = contactsync::RunSync(Folder(), plan, store::ExistingCards::Replace);
    EXPECT_TRUE(summary.Complete());
    EXPECT_NE(Card("P1 Person.vcf"), "hand-made");
    ExpectNothingToDo();
    book.Drop("p1");
    book.Save();
    ASSERT_TRUE(Sync().Complete());
    EXPECT_FALSE(fake.HasFile(kContacts + "P1 Person.vcf"));
}

TEST_P(SyncEngine, PeopleOfOneNameGetNumberedCards) {
    book.Put("p5", VCard("", "Doe", "Jane", "1"));
    book.Put("p6", VCard("", "Doe", "Jane", "2"));
    book.Save();
    ASSERT_TRUE(Sync().Complete());
    EXPECT_TRUE(fake.HasFile(kContacts + "Jane Doe.vcf"));
    EXPECT_TRUE(fake.HasFile(kContacts + "Jane Doe 2.vcf"));
    ExpectNothingToDo();
}

TEST_P(SyncEngine, RemovingMostCardsIsAskedFirst) {
    ASSERT_TRUE(Sync().Complete());
    book.Drop("p0");
    book.Drop("p1");
    book.Save();
    EXPECT_FALSE(Plan().RemovesMostCards()); // two of four: half, not more
    book.Drop("p2");
    book.Save();
    const SyncPlan plan = Plan();
    EXPECT_TRUE(plan.RemovesMostCards());
    EXPECT_NE(contactsync::RemovalQuestion(plan).find("3 cards of the 4 cards"), std::string::npos)
        << contactsync::RemovalQuestion(plan);
}

TEST_P(SyncEngine, AnUnreadableCardIsReportedAndTheRestSynced) {
    book.Put("p7", "BEGIN:VCARD\r\nVERSION:3.0\r\nNOTE:no name\r\nEND:VCARD\r\n");
    book.Save();
    const SyncSummary summary = Sync();
    EXPECT_FALSE(summary.Complete());
    EXPECT_EQ(summary.added, 4u);
    ASSERT_EQ(summary.problems.size(), 1u);
    EXPECT_NE(summary.problems[0].find("It has no name"), std::string::npos) << summary.problems[0];
}

// A folder named with a separator at its end is the same source.
TEST_P(SyncEngine, AFolderIsOneSourceHoweverItsPathEnds) {
    if (GetParam() == Kind::File)
        GTEST_SKIP() << "a file's path ends in its name";
    ASSERT_TRUE(Sync().Complete());
    const auto source = contactsync::OpenLocalSource(fake, book.Path() + "\\");
    EXPECT_EQ(source->Id(), book.Path());
    EXPECT_TRUE(contactsync::PlanSync(Folder(), contactsync::ReadSyncState(Folder()), *source, {})
                    .ChangesNothing());
}

// The state on the iPod is all another computer needs: the same iPod, the sync's record of it,
// and a source of the same address gives nothing to do.
TEST_P(SyncEngine, AnotherComputerSeesWhatSyncWrote) {
    ASSERT_TRUE(Sync().Complete());
    UseIpod();
    ExpectNothingToDo();
    fake.AddFile(kState, "{ not json");
    EXPECT_THROW(Plan(), store::StoreError);
}

// The iPod fills up after two cards: those stay whole and are the sync's, the next sync
// writes the rest.
// The same address book reached by another path (another computer's copy of it): a person
// with a UID has one card whichever path it was synced from last, and that card follows the
// book synced last.
TEST_P(SyncEngine, OnePersonOneCardWhicheverPathTheBookComesFrom) {
    ASSERT_TRUE(Sync().Complete());
    Book copy(fake, GetParam(), "C:\\copy");
    for (int i = 0; i < 4; ++i)
        copy.Put("p" + std::to_string(i),
                 VCard("uid-" + std::to_string(i), "Person", "P" + std::to_string(i),
                       "555-000" + std::to_string(i)));
    copy.Save();
    const std::vector<std::string> everyone{"P0 Person", "P1 Person", "P2 Person", "P3 Person"};

    // Nothing to write, yet the copy's sync now holds the cards.
    const SyncPlan adopting = PlanOf(copy);
    EXPECT_TRUE(adopting.ChangesNothing()) << Describe(adopting);
    EXPECT_EQ(adopting.kept, 4u);
    ASSERT_TRUE(SyncFrom(copy).Complete());
    EXPECT_EQ(Names(), everyone);
    EXPECT_EQ(State().Of(copy.Path()).CardCount(), 4u);
    EXPECT_EQ(State().Of(book.Path()).CardCount(), 0u);
    EXPECT_TRUE(PlanOf(copy).ChangesNothing());

    // A change in the copy changes the one card.
    copy.Put("p1", VCard("uid-1", "Person", "P1", "555-9999"));
    copy.Save();
    ASSERT_TRUE(SyncFrom(copy).Complete());
    EXPECT_EQ(Names(), everyone);
    EXPECT_NE(Card("P1 Person.vcf").find("555-9999"), std::string::npos);

    // The first path, synced again, takes its people back with its own text, then has
    // nothing to do.
    const SyncPlan back = Plan();
    EXPECT_EQ(back.Count(CardChange::Change), 1u) << Describe(back);
    EXPECT_EQ(back.Count(CardChange::Add), 0u) << Describe(back);
    ASSERT_TRUE(contactsync::RunSync(Folder(), back, store::ExistingCards::Skip).Complete());
    EXPECT_EQ(Names(), everyone);
    EXPECT_NE(Card("P1 Person.vcf").find("555-0001"), std::string::npos);
    EXPECT_EQ(State().Of(book.Path()).CardCount(), 4u);
    ExpectNothingToDo();

    // A person gone from the book that holds the card goes; the other book, which still has
    // them, brings them back at its next sync.
    book.Drop("p3");
    book.Save();
    ASSERT_TRUE(Sync().Complete());
    EXPECT_EQ(Names().size(), 3u);
    ASSERT_TRUE(SyncFrom(copy).Complete());
    EXPECT_EQ(Names(), everyone);
}

// Without a UID a person is known by name only, which two books may share for two people:
// their cards stay apart.
TEST_P(SyncEngine, PeopleWithoutUidAreNotTakenFromAnotherBook) {
    book.Clear();
    book.Put("jane", VCard("", "Doe", "Jane", "1"));
    book.Save();
    ASSERT_TRUE(Sync().Complete());
    Book other(fake, GetParam(), "C:\\other");
    other.Put("jane", VCard("", "Doe", "Jane", "2"));
    other.Save();
    ASSERT_TRUE(SyncFrom(other).Complete());
    EXPECT_EQ(Names(), (std::vector<std::string>{"Jane Doe", "Jane Doe 2"}));
    EXPECT_NE(Card("Jane Doe.vcf").find("tel;home:1\r\n"), std::string::npos);
    EXPECT_NE(Card("Jane Doe 2.vcf").find("tel;home:2\r\n"), std::string::npos);
}

TEST_P(SyncEngine, AFullIpodStopsTheSyncAndTheNextFinishesIt) {
    const SyncPlan plan = Plan();
    // Room for the state the sync writes before any card (every card counted as the sync's,
    // none known yet), then for two cards and a half.
    contactsync::SyncedSource journal(plan.after.id, plan.after.token);
    for (const contactsync::EntryView entry : plan.after.Entries())
        journal.AddEntry(entry, false);
    contactsync::SyncState state;
    state.Put(journal);
    const std::size_t cardSize = plan.writes.Bytes(0).size();
    fake.FailWritesAfter(contactsync::StateToText(state).size() + 2 * cardSize + cardSize / 2);
    const SyncSummary summary = contactsync::RunSync(Folder(), plan, store::ExistingCards::Skip);
    fake.FailWritesAfter(std::nullopt);
    EXPECT_FALSE(summary.Complete());
    ASSERT_TRUE(summary.failure.has_value());
    EXPECT_NE(summary.failure->find("P2 Person.vcf"), std::string::npos) << *summary.failure;
    EXPECT_EQ(summary.added, 2u);
    EXPECT_EQ(Names().size(), 2u);
    const SyncSummary next = Sync();
    EXPECT_TRUE(next.Complete());
    EXPECT_EQ(Names().size(), 4u);
    ExpectNothingToDo();
}

TEST_P(SyncEngine, ASourceStoppedMidwayRemovesNothingAndTheNextSyncFinishes) {
    ASSERT_TRUE(Sync().Complete());
    book.Drop("p0");
    for (int i = 1; i < 4; ++i)
        book.Put("p" + std::to_string(i),
                 VCard("uid-" + std::to_string(i), "Person", "P" + std::to_string(i), "0"));
    book.Save();
    StoppingSource stopping(contactsync::OpenLocalSource(fake, book.Path()),
                            GetParam() == Kind::Folder ? 1 : 0);
    const SyncPlan plan =
        contactsync::PlanSync(Folder(), contactsync::ReadSyncState(Folder()), stopping, {});
    EXPECT_TRUE(plan.fetchStopped);
    EXPECT_TRUE(plan.removals.empty());
    const SyncSummary summary = contactsync::RunSync(Folder(), plan, store::ExistingCards::Skip);
    EXPECT_FALSE(summary.Complete());
    EXPECT_EQ(summary.removed, 0u);
    EXPECT_EQ(summary.changed, GetParam() == Kind::Folder ? 1u : 0u);
    EXPECT_TRUE(fake.HasFile(kContacts + "P0 Person.vcf"));
    const std::vector<std::string> problems = contactsync::DescribeSyncProblems(summary);
    ASSERT_FALSE(problems.empty());
    EXPECT_NE(problems.back().find("gone"), std::string::npos) << problems.back();
    // What the fetch never reached is counted, not only the entry it stopped at.
    EXPECT_EQ(summary.notFetched, GetParam() == Kind::Folder ? 2u : 1u);
    EXPECT_NE(contactsync::DescribeSyncCounts(summary).find("Not fetched"), std::string::npos);

    const SyncSummary next = Sync();
    EXPECT_TRUE(next.Complete());
    EXPECT_EQ(next.removed, 1u);
    EXPECT_EQ(next.changed, GetParam() == Kind::Folder ? 2u : 3u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"P1 Person", "P2 Person", "P3 Person"}));
    ExpectNothingToDo();
}

// A state that can't be written stops the sync before any card is written.
TEST_P(SyncEngine, NoCardIsWrittenWhenTheStateCantBe) {
    fake.FailWritesAfter(0);
    EXPECT_THROW(Sync(), store::StoreError);
    fake.FailWritesAfter(std::nullopt);
    EXPECT_TRUE(Names().empty());
    EXPECT_FALSE(fake.HasFile(kState));
}

TEST_P(SyncEngine, ACancelledSyncIsFinishedByTheNext) {
    const SyncSummary summary =
        contactsync::RunSync(Folder(), Plan(), store::ExistingCards::Skip,
                             [](std::size_t done, std::size_t) { return done < 2; });
    EXPECT_TRUE(summary.cancelled);
    EXPECT_EQ(summary.added, 2u);
    EXPECT_EQ(Sync().added, 2u);
    ExpectNothingToDo();
}

// A state file is input like any other: one that names a file outside the contacts folder,
// or one no card can be on every system, is refused before anything is written, with the
// state file and the card named; the file it named is untouched.
TEST_P(SyncEngine, AStateNamingAnythingButACardIsRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"..\\..\\victim.txt", "victim"}, {"../victim.txt", "victim"},
        {"C:\\victim.txt", "victim"},      {"Con.vcf", "device"},
        {"sub\\P0 Person.vcf", "sub"},     {"..", ".."},
        {"victim.txt", "victim.txt"},      {"", "of"},
    };
    for (const auto& [fileName, shown] : cases) {
        SCOPED_TRACE(fileName);
        fake.DeleteFile(kState);
        for (const std::string& name : fake.Entries("C:\\Contacts"))
            fake.DeleteFile(kContacts + name);
        FreshBook();
        ASSERT_TRUE(Sync().Complete());
        fake.AddFile("C:\\victim.txt", "the user's");
        fake.AddFile(kContacts + "victim.txt", "the user's");
        fake.AddFile(kState, WithFirstCard(State(), [&](contactsync::SyncedCard& card) {
                         card.fileName = fileName;
                     }));
        book.Clear(); // everyone gone: every card the state names would be removed
        book.Save();
        try {
            Sync();
            ADD_FAILURE() << "no error";
        } catch (const store::StoreError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("Kinfolio Sync.json"), std::string::npos) << message;
            EXPECT_NE(message.find(shown), std::string::npos) << message;
            EXPECT_NE(message.find("Move the file away"), std::string::npos) << message;
        }
        EXPECT_EQ(fake.Content("C:\\victim.txt"), "the user's");
        EXPECT_EQ(Card("victim.txt"), "the user's");
        EXPECT_EQ(Names().size(), 4u);
    }
    // A hash sync never writes: no card could match it, so it is no state of the sync's.
    const std::string hash = contactsync::HexOf(State().sources[0].Card(0).hash());
    std::string text = fake.Content(kState);
    text.replace(text.find(hash), hash.size(), "../x");
    fake.AddFile(kState, text);
    EXPECT_THROW(Sync(), store::StoreError);
}

// Without its state (lost, or moved away as the error says), the sync takes back the cards
// that are as it would write them, rather than asking about every one as a hand-made card.
TEST_P(SyncEngine, ALostStateIsRebuiltFromTheCards) {
    ASSERT_TRUE(Sync().Complete());
    fake.AddFile(kContacts + "P3 Person.vcf", "changed by hand");
    fake.DeleteFile(kState);
    const SyncPlan plan = Plan();
    EXPECT_EQ(plan.kept, 3u);
    EXPECT_EQ(plan.Count(CardChange::Asked), 1u); // the changed one is the user's
    EXPECT_EQ(plan.Count(CardChange::Add), 0u);
    const SyncSummary summary =
        contactsync::RunSync(Folder(), plan, store::ExistingCards::Replace);
    EXPECT_TRUE(summary.Complete());
    EXPECT_EQ(State().CardCount(), 4u);
    ExpectNothingToDo();
    book.Drop("p1");
    book.Save();
    EXPECT_EQ(Sync().removed, 1u);
    EXPECT_FALSE(fake.HasFile(kContacts + "P1 Person.vcf"));
}

// A sync killed while writing over a card leaves a state that knows the card's old bytes
// and its new ones: either is the sync's, so the next sync finishes without asking.
TEST_P(SyncEngine, ASyncStoppedWhileWritingOverACardIsFinishedByTheNext) {
    ASSERT_TRUE(Sync().Complete());
    book.Put("p1", VCard("uid-1", "Person", "P1", "999"));
    book.Save();
    const SyncPlan plan = Plan();
    ASSERT_EQ(plan.Count(CardChange::Change), 1u);
    // Room for the state written before the card, none for the card.
    contactsync::SyncedSource journal(plan.after.id, plan.after.token);
    for (const contactsync::EntryView view : plan.after.Entries()) {
        contactsync::SyncedEntry entry = view.Value();
        for (auto& card : entry.cards)
            if (card.key == plan.writes[0].key) {
                entry.version.clear();
                card.was = contactsync::HexOf(plan.writes[0].oldHash);
            }
        journal.Add(entry);
    }
    contactsync::SyncState state;
    state.Put(journal);
    fake.FailWritesAfter(contactsync::StateToText(state).size());
    const SyncSummary stopped = contactsync::RunSync(Folder(), plan, store::ExistingCards::Skip);
    fake.FailWritesAfter(std::nullopt);
    ASSERT_TRUE(stopped.failure.has_value());
    const SyncSummary next = Sync();
    EXPECT_TRUE(next.Complete());
    EXPECT_EQ(next.changed, 1u);
    EXPECT_NE(Card("P1 Person.vcf").find("999"), std::string::npos);
    ExpectNothingToDo();
}

// One writer at a time: while another sync or import holds the iPod, a sync and an import
// are refused with a message, and nothing is written.
TEST_P(SyncEngine, AnotherWriterOfTheIpodRefusesSyncAndImport) {
    fake.HoldLock(std::string("C:\\") + store::kWriterLockName);
    try {
        const store::WriterLock lock(Folder());
        ADD_FAILURE() << "locked twice";
    } catch (const store::StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("another sync or import"), std::string::npos);
    }
    fake.AddFile("C:\\one.vcf", VCard("", "One", "Only", "1"));
    const store::ImportPlan plan = store::PlanImport(Folder(), {"C:\\one.vcf"});
    EXPECT_THROW(store::RunImport(Folder(), plan, store::ExistingCards::Skip, {}),
                 store::StoreError);
    EXPECT_TRUE(Names().empty());
    fake.HoldLock(std::string("C:\\") + store::kWriterLockName, false);
    EXPECT_EQ(store::RunImport(Folder(), plan, store::ExistingCards::Skip, {}).imported, 1u);
}

// Two syncs planned against one state: the one run second would save a state without the
// first one's cards, so it is refused; checked again, both books end known.
TEST_P(SyncEngine, TwoSyncsAtOnceNeverForgetABook) {
    Book other(fake, GetParam(), "C:\\other");
    other.Put("q1", VCard("uid-q1", "Other", "Quinn", "1"));
    other.Save();
    const SyncPlan big = Plan();
    const SyncPlan small = PlanOf(other);
    ASSERT_TRUE(contactsync::RunSync(Folder(), small, store::ExistingCards::Skip).Complete());
    try {
        contactsync::RunSync(Folder(), big, store::ExistingCards::Skip);
        ADD_FAILURE() << "a stale plan was carried out";
    } catch (const store::StoreError& error) {
        EXPECT_NE(std::string(error.what()).find("Check again"), std::string::npos);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"Quinn Other"});
    ASSERT_TRUE(Sync().Complete());
    EXPECT_EQ(State().sources.size(), 2u);
    EXPECT_EQ(State().CardCount(), 5u);
    other.Put("q1", VCard("uid-q2", "Other", "Ruth", "2")); // Quinn gone
    other.Save();
    EXPECT_EQ(SyncFrom(other).removed, 1u);
    EXPECT_EQ(Names().size(), 5u);
    EXPECT_FALSE(fake.HasFile(kContacts + "Quinn Other.vcf"));
}

// The iPod's own contacts folder (or a card in it) is no address book: it would grow by its
// own cards at every sync.
TEST_P(SyncEngine, TheIpodsOwnContactsFolderIsNoSource) {
    ASSERT_TRUE(Sync().Complete());
    for (const std::string path : {"C:\\Contacts", "C:\\Contacts\\", "C:\\contacts",
                                   "C:\\Contacts\\P0 Person.vcf"}) {
        SCOPED_TRACE(path);
        auto source = contactsync::OpenLocalSource(fake, path);
        EXPECT_THROW(
            contactsync::PlanSync(Folder(), contactsync::ReadSyncState(Folder()), *source, {}),
            contactsync::SourceError);
    }
    EXPECT_EQ(Names().size(), 4u);
}

// The state's text reads back as the state it was written from, whatever its strings hold:
// quotes, backslashes, control characters, letters outside ASCII; bytes that are no UTF-8
// come back as U+FFFD rather than making a file no program can read.
TEST(SyncStateText, ReadsBackAsWritten) {
    contactsync::SyncState state;
    std::vector<contactsync::SyncedEntry> entries;
    entries.push_back({"/ref/\x01\x1f\x7f", "\"etag\"", {}});
    entries[0].cards.push_back(
        {"uid:Zo\xC3\xAB \xF0\x9F\x98\x80", "Zo\xC3\xAB.vcf", std::string(40, 'a'), ""});
    entries[0].cards.push_back(
        {"name:Jane\nDoe", "Jane Doe.vcf", std::string(40, 'b'), std::string(40, 'c')});
    entries.push_back({"/empty", "", {}});
    const std::string id = "https://dav.example.org/a \"b\"\\c/";
    state.sources.emplace_back(id, "tok\ten", entries);
    state.sources.push_back({"C:\\book.vcf", "", {{"C:\\book.vcf", "v", {}}}});
    EXPECT_EQ(contactsync::StateFromText(contactsync::StateToText(state)), state);

    entries[0].ref = "bad \xFF byte";
    state.sources[0] = contactsync::SyncedSource(id, "tok\ten", entries);
    const contactsync::SyncState read =
        contactsync::StateFromText(contactsync::StateToText(state));
    EXPECT_EQ(read.sources[0].Entry(0).ref(), "bad \xEF\xBF\xBD byte");
}

// States written by earlier versions (Qt's indented JSON, its keys in alphabetical order,
// escapes of its own) read as the same state.
TEST(SyncStateText, ReadsStatesOfEarlierVersions) {
    const std::string earlier = "{\n"
                                "    \"kinfolio-sync\": 1,\n"
                                "    \"sources\": [\n"
                                "        {\n"
                                "            \"entries\": [\n"
                                "                {\n"
                                "                    \"cards\": [\n"
                                "                        {\n"
                                "                            \"file\": \"Zo\u00eb \\\"Z\\\".vcf\",\n"
                                "                            \"hash\": \"\",\n"
                                "                            \"key\": \"uid:\\ud83d\\ude00\\t\"\n"
                                "                        }\n"
                                "                    ],\n"
                                "                    \"ref\": \"/a\\/b\",\n"
                                "                    \"version\": \"\\\"e1\\\"\"\n"
                                "                }\n"
                                "            ],\n"
                                "            \"id\": \"C:\\\\book.vcf\",\n"
                                "            \"later\": {\"x\": [1, -2.5e3, true, false, null]},\n"
                                "            \"token\": \"\"\n"
                                "        }\n"
                                "    ]\n"
                                "}\n";
    const contactsync::SyncState state = contactsync::StateFromText(earlier);
    ASSERT_EQ(state.sources.size(), 1u);
    EXPECT_EQ(state.sources[0].id, "C:\\book.vcf");
    ASSERT_EQ(state.sources[0].EntryCount(), 1u);
    const contactsync::SyncedEntry entry = state.sources[0].Entry(0).Value();
    EXPECT_EQ(entry.ref, "/a/b");
    EXPECT_EQ(entry.version, "\"e1\"");
    ASSERT_EQ(entry.cards.size(), 1u);
    EXPECT_EQ(entry.cards[0].fileName, "Zo\xC3\xAB \"Z\".vcf");
    EXPECT_EQ(entry.cards[0].key, "uid:\xF0\x9F\x98\x80\t");
}

// Text that is no state of this program is refused with where it goes wrong; nothing in it
// (depth, length, bytes) can take the reader further than the text.
TEST(SyncStateText, RefusesWhatIsNoState) {
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::pair<std::string, const char*> cases[] = {
        {"", "ends"},
        {"{\"kinfolio-sync\": 1, \"sources\": [", "ends"},
        {"{\"kinfolio-sync\": 2, \"sources\": []}", "format"},
        {"{\"sources\": []}", "format"},
        {"{\"kinfolio-sync\": 1, \"sources\": []} x", "after"},
        {"{\"kinfolio-sync\": 1, \"x\": " + deep + "}", "deeply"},
        {"{\"kinfolio-sync\": 1, \"sources\": [{\"id\": \"\xC3\x28\"}]}", "UTF-8"},
        {"{\"kinfolio-sync\": 1, \"sources\": [{\"id\": \"\xED\xA0\x80\"}]}", "UTF-8"},
        {"{\"kinfolio-sync\": 1, \"sources\": [{\"id\": \"\\ud800x\"}]}", "Unexpected"},
        {"{\"kinfolio-sync\": 1, \"sources\": [{\"id\": \"a\nb\"}]}", "control"},
        {"{\"kinfolio-sync\": 1, \"sources\": [{\"id\": 5}]}", "Expected"},
        {"{\"kinfolio-sync\": 1.5, \"sources\": []}", "whole number"},
    };
    for (const auto& [text, said] : cases) {
        try {
            contactsync::StateFromText(text);
            ADD_FAILURE() << "read: " << text.substr(0, 80);
        } catch (const contactsync::SyncStateError& error) {
            EXPECT_NE(std::string(error.what()).find(said), std::string::npos)
                << error.what() << " for " << text.substr(0, 80);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SyncEngine, ::testing::Values(Kind::File, Kind::Folder),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                             return param.param == Kind::File ? "File" : "Folder";
                         });

} // namespace
