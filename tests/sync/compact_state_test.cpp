// The sync's compact structures: texts in an arena, tables of texts and of numbers, and a
// source's part of the state kept as records over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sync/sync_state.h"
#include "sync/text_arena.h"
#include "sync/text_index.h"
#include "sync/text_map.h"

namespace {

using contactsync::TextArena;
using contactsync::TextIndex;
using contactsync::TextMap;
using contactsync::TextSet;
using contactsync::TextSpan;

// Texts of every size around the arena's block and its long texts, empty ones and zero bytes
// among them, read back as added, and still where they were after many more.
TEST(TextArena, GivesBackEveryTextAsAdded) {
    const std::vector<std::string> texts = {
        "", "a", std::string("nul\0inside", 10), std::string(16 * 1024, 'x'),
        std::string(16 * 1024 + 1, 'y'), std::string(64 * 1024 - 1, 'z'), std::string(5 << 20, 'w'),
        "\xFF\xFE not UTF-8",
    };
    TextArena arena;
    std::vector<TextSpan> spans;
    for (const std::string& text : texts)
        spans.push_back(arena.Add(text));
    const std::string_view first = arena.View(spans[1]);
    std::vector<TextSpan> many;
    for (int i = 0; i < 200000; ++i)
        many.push_back(arena.Add("text " + std::to_string(i)));
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(arena.View(spans[i]), texts[i]) << i;
    EXPECT_EQ(first.data(), arena.View(spans[1]).data()); // never moved
    for (int i = 0; i < 200000; i += 997)
        EXPECT_EQ(arena.View(many[i]), "text " + std::to_string(i));
    EXPECT_EQ(arena.View(TextSpan{}), "");
}

TEST(TextMap, KeepsTheFirstValueOfEachTextUnlessSet) {
    TextMap map;
    EXPECT_EQ(map.Find("a"), nullptr);
    EXPECT_TRUE(map.Insert("a", 1));
    EXPECT_FALSE(map.Insert("a", 2));
    EXPECT_EQ(*map.Find("a"), 1u);
    map.Set("a", 3);
    EXPECT_EQ(*map.Find("a"), 3u);
    EXPECT_TRUE(map.Insert("", 4)); // the empty text is a text like any other
    EXPECT_EQ(*map.Find(""), 4u);
    EXPECT_TRUE(map.Insert(std::string("a\0b", 3), 5));
    EXPECT_EQ(*map.Find(std::string("a\0b", 3)), 5u);
    EXPECT_EQ(map.size(), 3u);
}

TEST(TextMap, HoldsManyTextsAndLongOnes) {
    TextSet set;
    const std::string longText(100000, 'n');
    EXPECT_TRUE(set.Insert(longText));
    for (int i = 0; i < 300000; ++i)
        ASSERT_TRUE(set.Insert("uid:person-" + std::to_string(i)));
    EXPECT_EQ(set.size(), 300001u);
    EXPECT_FALSE(set.Insert(longText));
    EXPECT_TRUE(set.Contains("uid:person-299999"));
    EXPECT_FALSE(set.Contains("uid:person-300000"));
    EXPECT_FALSE(set.Contains(longText + "n"));
}

// Numbers of texts held elsewhere: byte for byte, or ASCII letter case aside (never other
// letters' case, which FAT may tell apart).
TEST(TextIndex, FindsTheLastNumberFiledUnderEachText) {
    const std::vector<std::string> texts = {"Jane Doe.vcf", "jane doe.VCF", "Zoë.vcf", "ZOË.vcf",
                                            ""};
    TextIndex exact([&](std::uint32_t i) { return std::string_view(texts[i]); });
    TextIndex folded([&](std::uint32_t i) { return std::string_view(texts[i]); }, true);
    for (std::uint32_t i = 0; i < texts.size(); ++i) {
        exact.Set(i);
        folded.Set(i);
    }
    EXPECT_EQ(exact.Find("Jane Doe.vcf"), 0u);
    EXPECT_EQ(exact.Find("jane doe.VCF"), 1u);
    EXPECT_EQ(exact.Find("JANE DOE.VCF"), std::nullopt);
    EXPECT_EQ(folded.Find("JANE DOE.VCF"), 1u); // the later of two names of one file
    EXPECT_EQ(folded.Find("zoë.vcf"), 2u);
    EXPECT_EQ(folded.Find("ZOË.vcf"), 3u);
    EXPECT_EQ(exact.Find(""), 4u);
    EXPECT_EQ(TextIndex([](std::uint32_t) { return std::string_view(); }).Find("x"), std::nullopt);

    std::vector<std::string> many;
    for (int i = 0; i < 100000; ++i)
        many.push_back("ref-" + std::to_string(i));
    TextIndex index([&](std::uint32_t i) { return std::string_view(many[i]); });
    for (std::uint32_t i = 0; i < many.size(); ++i)
        index.Set(i);
    for (std::uint32_t i = 0; i < many.size(); i += 101)
        EXPECT_EQ(index.Find(many[i]), i);
    EXPECT_EQ(index.Find("ref-100000"), std::nullopt);
}

// Hashes as the state file spells them: 40 lower-case hex digits or nothing.
TEST(CardHash, ReadsBackAsHexAndRefusesAnythingElse) {
    const contactsync::CardHash hash = contactsync::CardHashOf("BEGIN:VCARD");
    EXPECT_EQ(contactsync::HexOf(hash), contactsync::HashOf("BEGIN:VCARD"));
    EXPECT_EQ(contactsync::CardHashFromHex(contactsync::HexOf(hash)), hash);
    EXPECT_EQ(contactsync::CardHashFromHex(""), contactsync::kNoHash);
    EXPECT_EQ(contactsync::HexOf(contactsync::kNoHash), "");
    for (const std::string& bad : {std::string(39, 'a'), std::string(41, 'a'), std::string(40, 'A'),
                                  std::string(39, 'a') + "g", std::string(39, 'a') + '\0',
                                  std::string("../x")})
        EXPECT_EQ(contactsync::CardHashFromHex(bad), std::nullopt) << bad;
}

// A part built from values reads back as those values, copies and parts sharing its arena
// included, with an entry of many cards, a card being written over and one not.
TEST(SyncedSource, ReadsBackTheEntriesItWasGiven) {
    std::vector<contactsync::SyncedEntry> entries;
    entries.push_back({"", "", {}});
    entries.push_back({"/book/" + std::string(70000, 'r'), "\"etag\"", {}});
    for (int i = 0; i < 1000; ++i)
        entries[1].cards.push_back({"uid:" + std::to_string(i), std::to_string(i) + ".vcf",
                                    contactsync::HashOf(std::to_string(i)),
                                    i % 7 == 0 ? contactsync::HashOf("was") : ""});
    const contactsync::SyncedSource source("id", "token", entries);
    EXPECT_EQ(source.EntryCount(), 2u);
    EXPECT_EQ(source.CardCount(), 1000u);
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(source.Entry(i).Value(), entries[i]);

    contactsync::SyncedSource copy = source;
    contactsync::SyncedSource sibling = source.Sibling("id", "token");
    contactsync::SyncedSource apart("id", "token");
    for (const contactsync::EntryView entry : source.Entries()) {
        sibling.AddEntry(entry);
        apart.AddEntry(entry);
    }
    EXPECT_EQ(copy, source);
    EXPECT_EQ(sibling, source);
    EXPECT_EQ(apart, source);
    apart.AddEntry("/more", "");
    EXPECT_FALSE(apart == source);
    EXPECT_EQ(source.Entry(1).Value(), entries[1]); // the shared arena grew, nothing moved

    entries[1].cards[3].hash = "not a hash";
    EXPECT_THROW(contactsync::SyncedSource("id", "", entries), contactsync::SyncStateError);
}

} // namespace
