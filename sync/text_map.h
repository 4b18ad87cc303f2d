#pragma once
// Texts, each with a number (an index into a list of the caller's), in one arena with an
// open-addressing table of 4-byte slots: about 20 bytes a text beyond the text itself, where
// std::map or std::unordered_map of std::string cost 80 to 100. The sync's plan keeps six
// of them over 100,000 people.

#include <cstdint>
#include <string_view>
#include <vector>

#include "sync/text_arena.h"

namespace contactsync {

class TextMap {
public:
    // Adds the text with value; false (and the value left as it was) when it is there.
    bool Insert(std::string_view text, std::uint32_t value);
    // Adds the text or gives it value.
    void Set(std::string_view text, std::uint32_t value);
    // The text's value; nullptr when it is not there.
    const std::uint32_t* Find(std::string_view text) const;
    bool Contains(std::string_view text) const { return Find(text) != nullptr; }
    std::size_t size() const { return items_.size(); }
    // Each text with its value, in the order they were added.
    template <class Visit> void ForEach(Visit visit) const {
        for (const Item& item : items_)
            visit(texts_.View(item.text), item.value);
    }

private:
    struct Item {
        TextSpan text;
        std::uint32_t value;
    };
    std::size_t SlotOf(std::string_view text) const;
    void Grow();

    TextArena texts_;
    std::vector<Item> items_;
    std::vector<std::uint32_t> slots_; // 0: empty; else the item's index plus 1
};

// A set of texts: a TextMap without values.
class TextSet {
public:
    // False when it was there already.
    bool Insert(std::string_view text) { return map_.Insert(text, 0); }
    bool Contains(std::string_view text) const { return map_.Contains(text); }
    std::size_t size() const { return map_.size(); }

private:
    TextMap map_;
};

} // namespace contactsync
