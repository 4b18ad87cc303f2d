#include "store/name_set.h"

#include <cstring>
#include <functional>
#include <stdexcept>

namespace store::internal {

std::string_view NameSet::NameAt(std::uint32_t entry) const {
    const char* start = names_.data() + (entry - 1);
    return std::string_view(start, std::strlen(start));
}

// The slot that holds the name, or the empty one where it would go.
std::size_t NameSet::SlotOf(std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = std::hash<std::string_view>{}(name)&mask;
    while (slots_[slot] != 0 && NameAt(slots_[slot]) != name)
        slot = (slot + 1) & mask;
    return slot;
}

void NameSet::Grow() {
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
    for (std::uint32_t entry : old)
        if (entry != 0)
            slots_[SlotOf(NameAt(entry))] = entry;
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
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = (hash ^ (hash >> 29)) & mask;
    while (slots_[slot] != 0 && slots_[slot] != hash)
        slot = (slot + 1) & mask;
    return slot;
}

void HashSet::Grow() {
    std::vector<std::uint64_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, 0);
    for (std::uint64_t hash : old)
        if (hash != 0)
            slots_[SlotOf(hash)] = hash;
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
