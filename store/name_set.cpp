#include "store/name_set.h"

#include <cstring>
#include <functional>
#include <stdexcept>

namespace store::internal {

namespace {

// Both sets are open-addressing tables of a power-of-two size in which 0 marks an empty slot.

// From the slot start leads to, the first that is empty or whose entry matches.
template <class Slot, class Matches>
std::size_t Probe(const std::vector<Slot>& slots, std::size_t start, Matches matches) {
    const std::size_t mask = slots.size() - 1;
    std::size_t slot = start & mask;
    while (slots[slot] != 0 && !matches(slots[slot]))
        slot = (slot + 1) & mask;
    return slot;
}

// The table twice as large (64 slots at first), each entry put into the slot place gives it.
template <class Slot, class Place> void Regrow(std::vector<Slot>& slots, Place place) {
    std::vector<Slot> old = std::move(slots);
    slots.assign(old.empty() ? 64 : old.size() * 2, 0);
    for (Slot entry : old)
        if (entry != 0)
            slots[place(entry)] = entry;
}

} // namespace

std::string_view NameSet::NameAt(std::uint32_t entry) const {
    const char* start = names_.data() + (entry - 1);
    return std::string_view(start, std::strlen(start));
}

// The slot that holds the name, or the empty one where it would go.
std::size_t NameSet::SlotOf(std::string_view name) const {
    return Probe(slots_, std::hash<std::string_view>{}(name),
                 [this, name](std::uint32_t entry) { return NameAt(entry) == name; });
}

void NameSet::Grow() {
    Regrow(slots_, [this](std::uint32_t entry) { return SlotOf(NameAt(entry)); });
}

bool NameSet::Insert(std::string_view name) {
    if ((count_ + 1) * 2 > slots_.size())
        Grow();
    const std::size_t slot = SlotOf(name);
    if (slots_[slot] != 0)
        return false;
    if (names_.size() + name.size() + 1 >= UINT32_MAX)
        throw std::length_error("too many names");
    slots_[slot] = static_cast<std::uint32_t>(names_.size() + 1);
    names_.append(name);
    names_ += '\0';
    ++count_;
    return true;
}

bool NameSet::Contains(std::string_view name) const {
    return !slots_.empty() && slots_[SlotOf(name)] != 0;
}

std::uint64_t HashSet::HashOf(std::string_view name) {
    return std::hash<std::string_view>{}(name) | 1; // never 0, the empty slot
}

std::size_t HashSet::SlotOf(std::uint64_t hash) const {
    return Probe(slots_, hash ^ (hash >> 29), [hash](std::uint64_t slot) { return slot == hash; });
}

void HashSet::Grow() {
    Regrow(slots_, [this](std::uint64_t hash) { return SlotOf(hash); });
}

void HashSet::Insert(std::string_view name) {
    if ((count_ + 1) * 2 > slots_.size())
        Grow();
    const std::uint64_t hash = HashOf(name);
    std::uint64_t& slot = slots_[SlotOf(hash)];
    if (slot == 0) {
        slot = hash;
        ++count_;
    }
}

bool HashSet::MayContain(std::string_view name) const {
    return !slots_.empty() && slots_[SlotOf(HashOf(name))] != 0;
}

} // namespace store::internal
