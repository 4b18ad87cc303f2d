/*
 * Finds line breaks in card text, and on that search builds splitting into lines, joining them and
 * rewriting their ends as CR LF. The pointer form of FindLineBreak does the scanning for all of
 * it. LineReader keeps a view of the text, which must outlive it, and a position that rests at the
 * start of a line between calls. LineAt finds a line and where the next one starts, and the
 * continuation methods go on while the character at the position is a blank or tab.
 */
#include "store/lines.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace store::internal {

// Sixteen or eight bytes at a time: the lines of wrapped pictures are many and make up most
// of a card.
const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Bit i of the mask stands for byte i, so the lowest set bit is the first break: "ab\r\n"
        // at p sets bits 2 and 3, and the count of trailing zeros gives p + 2.
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
        if (mask != 0)
            return p + std::countr_zero(static_cast<unsigned>(mask));
        p += 16;
    }
#else
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
    while (end - p >= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        std::uint64_t cr = word ^ (kOnes * '\r'), lf = word ^ (kOnes * '\n');
        // The XOR turns a matching byte into 0, and only a word with a zero byte leaves a high bit
        // set. A borrow can also mark bytes beside the match, so this tells whether a break is in
        // the word, not where; the byte loop below finds it.
        if ((((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs)
            break;
        p += 8;
    }
#endif
    // Handles the tail too short for a whole block, which the loops above must not read past.
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

std::size_t FindLineBreak(std::string_view text, std::size_t from) {
    if (from >= text.size())
        return std::string_view::npos;
    const char* end = text.data() + text.size();
    const char* at = FindLineBreak(text.data() + from, end);
    return at == end ? std::string_view::npos : static_cast<std::size_t>(at - text.data());
}

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t at = FindLineBreak(text); at != std::string_view::npos;
         at = FindLineBreak(text, start)) {
        lines.emplace_back(text.substr(start, at - start));
        start = at + LineBreakLength(text, at);
    }
    // A text without a final line end still gives its last piece; empty lines in between are kept,
    // so "a\n\nb" gives "a", "" and "b".
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

namespace {

// The line breaks of the text that are not CR LF.
std::size_t LoneBreaks(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = FindLineBreak(text); at != std::string_view::npos;) {
        const std::size_t length = LineBreakLength(text, at);
        count += length == 1 ? 1 : 0;
        at = FindLineBreak(text, at + length);
    }
    return count;
}

// Room made once, as a note can be most of the card.
std::string WithCrLf(std::string_view text, std::size_t loneBreaks) {
    std::string out;
    // Exact, as each lone break grows by one byte: "a\nb" needs 3 + 1.
    out.reserve(text.size() + loneBreaks);
    std::size_t start = 0;
    for (std::size_t at = FindLineBreak(text); at != std::string_view::npos;
         at = FindLineBreak(text, start)) {
        out.append(text, start, at - start);
        out += "\r\n";
        start = at + LineBreakLength(text, at);
    }
    out.append(text, start, std::string_view::npos);
    return out;
}

} // namespace

std::string OneLine(std::string_view text) {
    if (FindLineBreak(text) == std::string_view::npos)
        return std::string(text);
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = FindLineBreak(text, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start) {
            if (!out.empty())
                out += ", ";
            out.append(text.substr(start, end - start));
        }
        // One step is enough after CR LF too: the LF then ends an empty piece, which is dropped.
        // At the end of the text this passes size() and stops the loop.
        start = end + 1;
    }
    return out;
}

std::string WithCrLf(std::string_view text) {
    return WithCrLf(text, LoneBreaks(text));
}

std::string WithCrLf(std::string&& text) {
    const std::size_t loneBreaks = LoneBreaks(text);
    if (loneBreaks == 0)
        return std::move(text);
    return WithCrLf(std::string_view(text), loneBreaks);
}

void LineReader::JoinContinuations(std::string& joined) {
    std::size_t length = 0;
    // Measures without moving pos_. LineAt takes its start by value, so at can be both the start
    // (plus one, past the blank) and the result.
    for (std::size_t at = pos_; ContinuesAt(at);)
        length += LineAt(at + 1, at).size();
    joined.reserve(joined.size() + length);
    while (ContinuesHere()) {
        ++pos_;
        joined.append(NextPhysical());
    }
}

void LineReader::SkipContinuations() {
    while (ContinuesHere()) {
        ++pos_;
        NextPhysical();
    }
}

std::string_view LineReader::NextLogical(std::string& scratch) {
    std::string_view first = NextPhysical();
    if (!ContinuesHere())
        return first;
    // The view returned from here on lasts only until scratch is changed or reused.
    scratch.assign(first);
    JoinContinuations(scratch);
    return scratch;
}

void LineReader::SkipEmptyLines() {
    std::size_t next = pos_;
    // LineAt sets next for the first non-empty line as well, but pos_ isn't moved then, so that
    // line is still to be read.
    while (!AtEnd() && LineAt(pos_, next).empty())
        pos_ = next;
}

std::string_view LineReader::AfterEmptyLines() const {
    std::string_view line;
    for (std::size_t at = pos_; at < text_.size() && line.empty();)
        line = LineAt(at, at);
    return line;
}

std::string_view LineReader::LineAt(std::size_t begin, std::size_t& next) const {
    const char* start = text_.data() + begin;
    const char* end = text_.data() + text_.size();
    const char* lineEnd = FindLineBreak(start, end);
    const char* after = lineEnd;
    // A run of CRs with its LF is one line end: for "a\r\r\nb" the line is "a" and next is 4, with
    // no empty line between.
    if (after < end && *after == '\r') {
        while (after < end && *after == '\r')
            ++after;
        if (after < end && *after == '\n')
            ++after;
    } else if (after < end) {
        ++after;
    }
    next = static_cast<std::size_t>(after - text_.data());
    return std::string_view(start, static_cast<std::size_t>(lineEnd - start));
}

} // namespace store::internal
