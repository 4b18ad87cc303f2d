#pragma once
// The bytes of the cards a plan writes, until the run writes them: the first 8 MB in memory,
// the rest in a temporary file of the computer's that goes with the object, so that a first
// sync of 100,000 people (100 MB of cards at 1 kB) holds no more than that. Where no
// temporary file can be made or written, the bytes stay in memory.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "sync/text_arena.h"

class QTemporaryFile;

namespace contactsync {

class CardBytes {
public:
    // Where a card's bytes are.
    struct Place {
        std::uint64_t at = 0; // in the file
        TextSpan kept;        // in memory when size is 0
        std::uint32_t size = 0;
    };

    CardBytes();
    ~CardBytes();
    CardBytes(CardBytes&&) noexcept;
    CardBytes& operator=(CardBytes&&) noexcept;

    Place Add(std::string_view bytes);
    // Throws store::StoreError naming the temporary file when it can't be read back.
    std::string Get(const Place& place) const;

private:
    static constexpr std::size_t kInMemory = 8u << 20;
    TextArena kept_;
    std::size_t keptBytes_ = 0;
    std::unique_ptr<QTemporaryFile> file_;
    std::uint64_t fileSize_ = 0;
    bool fileFailed_ = false;
};

} // namespace contactsync
