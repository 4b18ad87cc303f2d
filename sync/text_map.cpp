#include "sync/text_map.h"

#include <functional>
#include <stdexcept>

namespace contactsync {

// The slot that holds the text, or the empty one where it would go.
std::size_t TextMap::SlotOf(std::string_view text) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = std::hash<std::string_view>{}(text) & mask;
    while (slots_[slot] != 0 && texts_.View(items_[slots_[slot] - 1].text) != text)
        slot = (slot + 1) & mask;
    return slot;
}

// Twice as many slots (64 at first), kept at most half full so that probes stay short.
void TextMap::Grow() {
    slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, 0);
    for (std::uint32_t i = 0; i < items_.size(); ++i)
        slots_[SlotOf(texts_.View(items_[i].text))] = i + 1;
}

bool TextMap::Insert(std::string_view text, std::uint32_t value) {
    if ((items_.size() + 1) * 2 > slots_.size())
        Grow();
    const std::size_t slot = SlotOf(text);
    if (slots_[slot] != 0)
        return false;
    if (items_.size() >= UINT32_MAX - 1)
        throw std::length_error("Too many texts for a sync.");
    items_.push_back({texts_.Add(text), value});
    slots_[slot] = static_cast<std::uint32_t>(items_.size());
    return true;
}

void TextMap::Set(std::string_view text, std::uint32_t value) {
    if (!Insert(text, value))
        items_[slots_[SlotOf(text)] - 1].value = value;
}

const std::uint32_t* TextMap::Find(std::string_view text) const {
    if (slots_.empty())
        return nullptr;
    const std::uint32_t slot = slots_[SlotOf(text)];
    return slot == 0 ? nullptr : &items_[slot - 1].value;
}

} // namespace contactsync
