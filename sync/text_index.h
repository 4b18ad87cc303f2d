#pragma once
// The numbers 0, 1, 2... of texts the caller keeps (a state's refs, keys or card names),
// found by their text through an open-addressing table of 4-byte slots: 8 to 16 bytes a
// text, and no copy of it. Either byte for byte, or with ASCII letter case aside (card
// names as the iPod's FAT file system tells them apart).

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace contactsync {

class TextIndex {
public:
    using TextOf = std::function<std::string_view(std::uint32_t number)>;
    explicit TextIndex(TextOf textOf, bool caseFolded = false)
        : textOf_(std::move(textOf)), folded_(caseFolded) {}

    // Files the number under its text, in place of a number filed under an equal text.
    void Set(std::uint32_t number);
    // The number filed under the text; nothing when there is none.
    std::optional<std::uint32_t> Find(std::string_view text) const;

private:
    std::size_t HashOf(std::string_view text) const;
    bool Same(std::string_view a, std::string_view b) const;
    std::size_t SlotOf(std::string_view text) const;
    void Grow();

    TextOf textOf_;
    bool folded_;
    std::vector<std::uint32_t> slots_; // 0: empty; else the number plus 1
    std::size_t count_ = 0;
};

} // namespace contactsync
