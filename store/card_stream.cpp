#include "store/card_stream.h"

#include "platform/text_encoding.h"
#include "store/byte_order.h"
#include "store/internal.h"

namespace store::internal {

namespace {

constexpr std::size_t kChunk = 64 * 1024;

std::string_view WithoutLeadingBlanks(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    return line.substr(i);
}

// "BEGIN:VCARD" or "END:VCARD" standing alone on the line, blanks around it allowed.
bool IsMarker(std::string_view line, std::string_view marker) {
    line = WithoutLeadingBlanks(line);
    if (line.size() < marker.size() || !EqualsAsciiNoCase(line.substr(0, marker.size()), marker))
        return false;
    for (char c : line.substr(marker.size()))
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

bool IsHighSurrogate(unsigned unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

} // namespace

CardStream::CardStream(Source source) : source_(std::move(source)) {}

bool CardStream::Fill(std::error_code& ec) {
    const std::size_t had = raw_.size();
    raw_.resize(had + kChunk);
    const std::size_t got = source_(raw_.data() + had, kChunk, ec);
    raw_.resize(had + got);
    if (ec)
        return false;
    atEnd_ = got == 0;
    if (encoding_ == Encoding::Unknown && (raw_.size() >= 3 || atEnd_))
        Detect();
    if (encoding_ != Encoding::Unknown)
        Decode(atEnd_);
    return true;
}

// Decided by the first bytes, as a whole file's encoding is.
void CardStream::Detect() {
    const ByteOrder order = DetectByteOrder(raw_);
    encoding_ = order.encoding == FileEncoding::Utf16Le   ? Encoding::Utf16Le
                : order.encoding == FileEncoding::Utf16Be ? Encoding::Utf16Be
                                                          : Encoding::Utf8;
    // A marked file's cards carry the mark, its UTF-16 ones once they are UTF-8.
    if (order.encoding != FileEncoding::Unmarked)
        mark_ = kUtf8Mark;
    raw_.erase(0, order.markLength);
}

// Moves what has been read into buffer_ as UTF-8. UTF-16 is decoded in whole units, a pair of
// surrogates never split, until the end.
void CardStream::Decode(bool atEnd) {
    if (encoding_ == Encoding::Utf8) {
        buffer_ += raw_;
        raw_.clear();
        return;
    }
    const bool big = encoding_ == Encoding::Utf16Be;
    std::size_t take = atEnd ? raw_.size() : raw_.size() & ~std::size_t(1);
    if (!atEnd && take >= 2) {
        const auto hi = static_cast<unsigned char>(raw_[take - (big ? 2 : 1)]);
        const auto lo = static_cast<unsigned char>(raw_[take - (big ? 1 : 2)]);
        if (IsHighSurrogate(hi << 8 | lo))
            take -= 2;
    }
    buffer_ +=
        platform::DecodeText(std::string_view(raw_).substr(0, take), big ? "UTF-16BE" : "UTF-16LE");
    raw_.erase(0, take);
}

// Lines before the current one are of no card: let them go.
void CardStream::Compact() {
    if (depth_ > 0 || lineStart_ == 0)
        return;
    buffer_.erase(0, lineStart_);
    lineStart_ = 0;
}

// The card is the buffer up to end: handed over without a copy, what follows kept.
CardStream::Result CardStream::TakeCard(std::size_t end, std::string& card) {
    std::string rest = buffer_.substr(end);
    card = std::move(buffer_);
    card.resize(end);
    buffer_ = std::move(rest);
    lineStart_ = 0;
    scanned_ = 0;
    return Result::Card;
}

CardStream::Result CardStream::Next(std::string& card, std::error_code& ec) {
    ec.clear();
    card.clear();
    for (;;) {
        const char* begin = buffer_.data();
        const char* from = begin + lineStart_ + scanned_;
        const char* stop = begin + buffer_.size();
        const char* lineEnd = FindLineBreak(from, stop);
        // A CR at the end of what was read may be the first half of CR LF.
        const bool needMore = lineEnd == stop || (*lineEnd == '\r' && lineEnd + 1 == stop);
        if (needMore && !atEnd_) {
            scanned_ = static_cast<std::size_t>(lineEnd - begin) - lineStart_;
            Compact();
            if (!Fill(ec))
                return Result::Failed;
            continue;
        }
        if (lineEnd == stop && lineStart_ == buffer_.size()) {
            if (depth_ == 0)
                return Result::End;
            buffer_.clear();
            depth_ = 0;
            return Result::CutOff;
        }
        std::size_t end = static_cast<std::size_t>(lineEnd - begin);
        const std::string_view line(begin + lineStart_, end - lineStart_);
        if (end < buffer_.size())
            end += LineBreakLength(buffer_, end);
        scanned_ = 0;
        if (IsMarker(line, "BEGIN:VCARD")) {
            if (depth_++ == 0) {
                ++position_;
                // The card starts the buffer, behind the file's mark.
                buffer_.replace(0, lineStart_, mark_);
                end = end - lineStart_ + mark_.size();
            }
        } else if (depth_ > 0 && IsMarker(line, "END:VCARD") && --depth_ == 0) {
            return TakeCard(end, card);
        }
        lineStart_ = end;
    }
}

} // namespace store::internal
