#include "sync/text_index.h"

#include <stdexcept>

namespace contactsync {

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::size_t TextIndex::HashOf(std::string_view text) const {
    // FNV-1a, over the bytes as compared.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(folded_ ? Lower(c) : c);
        hash *= 1099511628211ull;
    }
    return static_cast<std::size_t>(hash ^ (hash >> 32));
}

bool TextIndex::Same(std::string_view a, std::string_view b) const {
    if (!folded_)
        return a == b;
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// The slot that holds the text's number, or the empty one where it would go.
std::size_t TextIndex::SlotOf(std::string_view text) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = HashOf(text) & mask;
    while (slots_[slot] != 0 && !Same(textOf_(slots_[slot] - 1), text))
        slot = (slot + 1) & mask;
    return slot;
}

// Twice as many slots (64 at first), kept at most half full so that probes stay short.
void TextIndex::Grow() {
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
    for (const std::uint32_t entry : old)
        if (entry != 0)
            slots_[SlotOf(textOf_(entry - 1))] = entry;
}

void TextIndex::Set(std::uint32_t number) {
    if (number >= UINT32_MAX - 1)
        throw std::length_error("Too many texts for a sync.");
    if ((count_ + 1) * 2 > slots_.size())
        Grow();
    std::uint32_t& slot = slots_[SlotOf(textOf_(number))];
    count_ += slot == 0;
    slot = number + 1;
}

std::optional<std::uint32_t> TextIndex::Find(std::string_view text) const {
    if (slots_.empty())
        return std::nullopt;
    const std::uint32_t slot = slots_[SlotOf(text)];
    return slot == 0 ? std::nullopt : std::optional<std::uint32_t>(slot - 1);
}

} // namespace contactsync
