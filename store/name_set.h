#pragma once
// A set of names kept end to end in one buffer with an open-addressing table of their
// places: an import of hundreds of thousands of people remembers their names in a few bytes
// beyond the names themselves, where a node-based set costs some 80 bytes a name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace store::internal {

class NameSet {
public:
    // Adds the name; false when it was there already.
    bool Insert(std::string_view name);
    bool Contains(std::string_view name) const;
    std::size_t size() const { return count_; }

private:
    std::size_t SlotOf(std::string_view name) const;
    std::string_view NameAt(std::uint32_t entry) const;
    void Grow();

    std::string names_;                // each name followed by '\0'
    std::vector<std::uint32_t> slots_; // 0: empty; else the name's start in names_ plus 1
    std::size_t count_ = 0;
};

// Hashes of names, 8 bytes a name: for questions a false "maybe" costs no more than a look
// at the file system, never a wrong answer.
class HashSet {
public:
    void Insert(std::string_view name);
    // False: surely not inserted; true: maybe.
    bool MayContain(std::string_view name) const;

private:
    static std::uint64_t HashOf(std::string_view name);
    std::size_t SlotOf(std::uint64_t hash) const;
    void Grow();

    std::vector<std::uint64_t> slots_; // 0: empty
    std::size_t count_ = 0;
};

} // namespace store::internal
