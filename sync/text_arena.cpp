/*
 * Copies texts into storage that never moves them and hands out spans that View turns back into
 * text. The span's size tells where a text lies, so Add and View must test it alike: nowhere for
 * 0, in a shared block up to kLongest, in long_ beyond. Equal texts added twice are stored twice.
 */
#include "sync/text_arena.h"

#include <cstring>
#include <stdexcept>

namespace contactsync {

TextSpan TextArena::Add(std::string_view text) {
    if (text.empty())
        return {};
    if (text.size() > kLongest) {
        if (long_.size() >= UINT32_MAX || text.size() >= UINT32_MAX)
            throw std::length_error("Too much text for a sync.");
        long_.emplace_back(text);
        return {static_cast<std::uint32_t>(long_.size() - 1),
                static_cast<std::uint32_t>(text.size())};
    }
    const auto size = static_cast<std::uint32_t>(text.size());
    // used_ starts at kBlock, so the very first text comes through here too.
    if (kBlock - used_ < size) {
        // At most 65,535 blocks, so that block * kBlock + used_ fits in 32 bits.
        if (blocks_.size() >= UINT32_MAX / kBlock)
            throw std::length_error("Too much text for a sync.");
        blocks_.push_back(std::make_unique<char[]>(kBlock));
        used_ = 0;
    }
    const auto block = static_cast<std::uint32_t>(blocks_.size() - 1);
    std::memcpy(blocks_.back().get() + used_, text.data(), size);
    const TextSpan span{block * kBlock + used_, size};
    used_ += size;
    return span;
}

std::string_view TextArena::View(TextSpan span) const {
    if (span.size == 0)
        return {};
    if (span.size > kLongest)
        return long_[span.at];
    return {blocks_[span.at / kBlock].get() + span.at % kBlock, span.size};
}

std::size_t TextArena::Capacity() const {
    std::size_t bytes = blocks_.size() * std::size_t(kBlock);
    for (const std::string& text : long_)
        bytes += text.capacity();
    return bytes;
}

} // namespace contactsync
