#pragma once
// Many short texts kept end to end in blocks of 64 kB, each named by a span of 8 bytes: the
// state of 100,000 people holds some 500,000 short texts, which as std::string cost 32 bytes
// each plus a block of their own. A text once added never moves, so its view stays valid as
// long as the arena does.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace contactsync {

// Where a text is in its arena; the empty text is {0, 0}.
struct TextSpan {
    std::uint32_t at = 0;
    std::uint32_t size = 0;
};

class TextArena {
public:
    TextSpan Add(std::string_view text);
    std::string_view View(TextSpan span) const;
    // Bytes held, for benchmarks and tests.
    std::size_t Capacity() const;

private:
    static constexpr std::uint32_t kBlock = 64 * 1024;
    // Longer texts (a card's bytes) each have a block of their own, their span's at its index.
    static constexpr std::uint32_t kLongest = kBlock / 4;

    std::vector<std::unique_ptr<char[]>> blocks_;
    std::uint32_t used_ = kBlock; // of the last block
    std::vector<std::string> long_;
};

} // namespace contactsync
