#pragma once
// Lines of card text: where they break, how long a line end is, and a reader of physical
// lines and of lines folded onto the next (a line that begins with a blank or a tab
// continues the one before it).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace store::internal {

// The first CR or LF at or after p, or end.
const char* FindLineBreak(const char* p, const char* end);
// The offset of the first CR or LF at or after from, or npos.
std::size_t FindLineBreak(std::string_view text, std::size_t from = 0);

// The length of the line break at offset at (a CR or LF there): 2 for CR LF, else 1.
inline std::size_t LineBreakLength(std::string_view text, std::size_t at) {
    return text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
}

// The lines of the text without their line ends (CR LF, LF or CR); no empty last line for a
// text that ends with a line end.
std::vector<std::string> SplitLines(std::string_view text);

// Other writers' text in one-line fields: its lines joined by ", ", empty lines dropped.
std::string OneLine(std::string_view text);

// Line breaks of any kind as CR LF, the program's own; a text whose breaks are all CR LF
// already is moved rather than copied (a note can be most of the card).
std::string WithCrLf(std::string_view text);
std::string WithCrLf(std::string&& text);

// Reads a text line by line. A line ends at CR LF, LF, CR or a run of CRs and an LF (some
// writers double the CR).
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }

    // The next physical line, without its line end.
    std::string_view NextPhysical() { return LineAt(pos_, pos_); }

    // True when the next line continues the one read last (it begins with a blank).
    bool ContinuesHere() const { return ContinuesAt(pos_); }

    // Appends the continuation lines that follow to joined, each without its blank; room is
    // made once, as a folded picture or note can be most of the card.
    void JoinContinuations(std::string& joined);
    void SkipContinuations();

    // The next line with its continuation lines joined: a view into the text when there
    // were none, else into scratch.
    std::string_view NextLogical(std::string& scratch);

    bool EmptyLineHere() const {
        return pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n');
    }
    void SkipEmptyLines();
    // The first line that is not empty, without reading it; empty at the end of the text.
    std::string_view AfterEmptyLines() const;

private:
    bool ContinuesAt(std::size_t at) const {
        return at < text_.size() && (text_[at] == ' ' || text_[at] == '\t');
    }
    // The physical line that starts at begin; next is set to where the one after it starts.
    std::string_view LineAt(std::size_t begin, std::size_t& next) const;

    std::string_view text_;
    std::size_t pos_ = 0;
};

} // namespace store::internal
