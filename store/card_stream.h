#pragma once
// The cards of an address-book file read as a stream, one card in memory at a time: a book of
// any number of cards costs the largest card, not the book.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>

namespace store::internal {

class CardStream {
public:
    // Reads up to size bytes into buffer; 0 at the end, or 0 and ec when reading failed.
    using Source = std::function<std::size_t(char* buffer, std::size_t size, std::error_code& ec)>;

    enum class Result {
        Card,   // card holds the next card
        CutOff, // the file ended inside a card (number Position()): it has no END:VCARD line
        End,    // no more cards
        Failed, // the source failed (ec)
    };

    explicit CardStream(Source source);

    // The next card's text, from its "BEGIN:VCARD" line (letter case ignored, blanks around
    // it allowed) up to and including the line that ends it, line ends kept; cards nested in
    // it (2.1's AGENT) stay inside. A file in UTF-16 (by its byte-order mark, or a zero byte
    // beside the first letter) comes as UTF-8; the cards of a UTF-16 file or of one with a
    // UTF-8 byte-order mark start with a UTF-8 byte-order mark.
    Result Next(std::string& card, std::error_code& ec);

    // The place in the file of the card Next found last: 1 for the first.
    std::size_t Position() const { return position_; }

private:
    enum class Encoding { Unknown, Utf8, Utf16Le, Utf16Be };

    bool Fill(std::error_code& ec);
    void Detect();
    void Decode(bool atEnd);
    void Compact();
    Result TakeCard(std::size_t end, std::string& card);

    Source source_;
    Encoding encoding_ = Encoding::Unknown;
    std::string raw_;    // bytes read and not yet decoded (UTF-16, or before detection)
    std::string buffer_; // text of the current card, or of lines between cards
    std::string_view mark_;
    bool atEnd_ = false;
    std::size_t lineStart_ = 0; // where the line being looked for starts in buffer_
    std::size_t scanned_ = 0;   // how far from lineStart_ no line break was found
    int depth_ = 0;
    std::size_t position_ = 0;
};

} // namespace store::internal
