// Listing in real folders whose file names are bytes, and whose volume tells letter case
// apart: POSIX only (Windows names are text, and its volumes ignore letter case).
#include "support.h"

#include <map>

namespace {

using testsupport::ContactsFolderTest;
using testsupport::EntriesOf;
using testsupport::ReadBytes;
using testsupport::WriteBytes;
namespace fs = std::filesystem;

using Listing = ContactsFolderTest;

// What the list shows of a file name: the name as it is where it is valid UTF-8, each
// byte of anything else as U+FFFD; the file name itself is kept byte for byte.
TEST_F(Listing, NamesThatAreNotValidTextShowReplacementCharacters) {
    const std::string bad = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"Ren\xC3\xA9 Dupont.vcf", "Ren\xC3\xA9 Dupont"},
        {"Smile \xF0\x9F\x98\x80.vcf", "Smile \xF0\x9F\x98\x80"},
        {"Latin\xE9 One.vcf", "Latin" + bad + " One"},
        {"Bad\xFF Name.vcf", "Bad" + bad + " Name"},
        {"Over\xC0\xAFlong.vcf", "Over" + bad + bad + "long"},
        {"Sur\xED\xA0\x80gate.vcf", "Sur" + bad + bad + bad + "gate"},
        {"Past\xF4\x90\x80\x80max.vcf", "Past" + bad + bad + bad + bad + "max"},
        {"Cut\xE2\x82.vcf", "Cut" + bad + bad},
        {"Up Per.VCF", "Up Per"},
    };
    for (const auto& [file, shown] : cases)
        WriteBytes(Card(file), "x");
    const std::vector<store::ListedCard> cards = store::ListCards(Folder());
    ASSERT_EQ(cards.size(), std::size(cases));
    for (const auto& [file, shown] : cases) {
        auto it = std::find_if(cards.begin(), cards.end(),
                               [&](const store::ListedCard& c) { return c.fileName == file; });
        ASSERT_NE(it, cards.end()) << file;
        EXPECT_EQ(it->name, shown) << file;
    }
}

// On a volume that tells letter case apart, every listed card, whatever the letter case of
// its extension or the bytes of its name, is read, exported and removed as listed, and
// only that file is touched.
TEST_F(Listing, ListedCardsAreReadExportedAndRemovedByTheirExactNames) {
    auto cardText = [](const store::ContactCard& card) {
        std::string text;
        for (const auto& line : store::BuildCardLines(card))
            text += line + "\r\n";
        return text;
    };
    const std::string files[] = {"Up Per.VCF", "Bad\xFF Name.vcf", "Same.vcf", "Same.VCF"};
    std::map<std::string, store::ContactCard> written;
    int number = 0;
    for (const auto& file : files) {
        // Told apart by number: the names' own bytes aren't all text.
        store::ContactCard card;
        card.FirstName = "First of card " + std::to_string(++number);
        card.LastName = "Last";
        card.Note = "from card " + std::to_string(number);
        WriteBytes(Card(file), cardText(card));
        written[file] = card;
    }
    const fs::path outside = root / "Exports";
    fs::create_directory(outside);

    const std::vector<store::ListedCard> cards = store::ListCards(Folder());
    ASSERT_EQ(cards.size(), std::size(files));
    int exported = 0;
    for (const auto& card : cards) {
        SCOPED_TRACE(card.fileName);
        ASSERT_EQ(written.count(card.fileName), 1u);
        EXPECT_EQ(store::ReadCardFile(Folder(), card.fileName), written[card.fileName]);
        const fs::path target = outside / ("copy" + std::to_string(++exported) + ".vcf");
        {
            store::CardExport exporter(Folder(), card.fileName);
            exporter.CopyTo(target.string());
        }
        EXPECT_EQ(testsupport::ReadBytes(target), cardText(written[card.fileName]));
        store::ListCards(Folder());
    }
    for (const auto& card : cards) {
        SCOPED_TRACE(card.fileName);
        EXPECT_TRUE(store::DeleteCardFile(Folder(), card));
        EXPECT_FALSE(fs::exists(Card(card.fileName)));
        EXPECT_FALSE(store::DeleteCardFile(Folder(), card)); // gone already
    }
    EXPECT_TRUE(EntriesOf(contacts).empty());
}

// Names that differ only in letter case compare equal: they keep the folder's own order
// (a folder that tells letter case apart can hold them all).
TEST_F(Listing, EqualNamesKeepTheFolderOrder) {
    for (const char* name : {"bob", "JANE", "Adam", "jane", "Jane", "jAnE", "Zed"})
        WriteBytes(Card(std::string(name) + ".vcf"), "x");
    std::vector<std::string> folderOrder;
    for (const auto& entry : fs::directory_iterator(contacts)) {
        const std::string name = entry.path().stem().string();
        if (name.size() == 4 && platform::CompareNames(name, "jane") == 0)
            folderOrder.push_back(name);
    }
    ASSERT_EQ(folderOrder.size(), 4u);
    std::vector<std::string> expected{"Adam", "bob"};
    expected.insert(expected.end(), folderOrder.begin(), folderOrder.end());
    expected.push_back("Zed");
    EXPECT_EQ(store::ListCardNames(Folder()), expected);
}

} // namespace
