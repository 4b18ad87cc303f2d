#pragma once
// The content lines of vCard files: BEGIN:VCARD to END:VCARD, "group.NAME;PARAM=VALUE:value"
// cut into views of the file's text, folded lines joined and QUOTED-PRINTABLE soft line
// breaks followed. Values are left as they stand; vcard_values.h decodes them.

#include "store/lines.h"
#include "store/vcard_values.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store::internal {

// Without blanks and tabs at either end.
std::string_view Trimmed(std::string_view text);

using ParamView = std::pair<std::string_view, std::string_view>;

// A content line cut into views of itself; params' names as written (bare ones named
// TYPE or ENCODING), their values with quotes.
struct Header {
    std::string_view group, name, value;
    std::vector<ParamView> params;
};

// Splits "group.NAME;PARAM=VALUE:value"; false when the line has no ":" outside quotes.
bool SplitHeader(std::string_view line, Header& header);

// True when the line reads as a property of its own ("TEL;HOME:555", "END:VCARD"), not as
// the text of a value: its name, and group if any, are single words.
bool IsPropertyLine(std::string_view line);

// The value of the first parameter of that name (letter case ignored), or empty.
std::string_view ParamOf(const std::vector<ParamView>& params, std::string_view name);

// True when a comma-separated TYPE value names the type (quotes and letter case aside).
bool TypeListHas(std::string_view values, std::string_view type);

// A property as views of the file's text; its parameters are a run of the reader's list,
// and the joined lines its views may point into a run of the reader's kept text.
struct RawProperty {
    std::string_view group, name, value;
    std::size_t firstParam = 0, paramCount = 0;
    std::size_t firstKept = 0, keptCount = 0;
};

struct RawCard {
    std::string_view version;
    std::vector<RawProperty> properties;
    std::size_t position = 0;
};

// Reads the cards of a file without copying their text: what it hands out are views of the
// file (after a UTF-16 file's conversion) or of lines it had to join, valid while it lives.
class RawReader {
public:
    RawReader(std::string_view bytes, const std::string& fallbackEncoding);
    RawReader(const RawReader&) = delete;
    RawReader& operator=(const RawReader&) = delete;

    // The cards, at most maxCards; only properties named in wanted (all when empty).
    std::vector<RawCard> Read(std::size_t maxCards, const std::vector<std::string_view>& wanted);

    const ParamView* ParamsOf(const RawProperty& property) const {
        return params_.data() + property.firstParam;
    }
    std::string_view Param(const RawProperty& property, std::string_view name) const;
    const TextSource& Source() const { return source_; }

    // The joined line of the property that holds its value, or nullptr when the value
    // stands in the file's text: a caller may take it over once the property is copied.
    std::string* KeptHolding(const RawProperty& property) {
        for (std::size_t i = 0; i < property.keptCount; ++i)
            if (StandsIn(property.value, kept_[property.firstKept + i]))
                return &kept_[property.firstKept + i];
        return nullptr;
    }

    // True when the view lies inside the string's text.
    static bool StandsIn(std::string_view view, const std::string& text) {
        const std::less<const char*> before;
        return !before(view.data(), text.data()) &&
               !before(text.data() + text.size(), view.data() + view.size());
    }

    // Frees the joined lines that the property's views point into, once it has been
    // copied: a folded note is as large as the card.
    void Release(const RawProperty& property) {
        for (std::size_t i = 0; i < property.keptCount; ++i)
            std::string().swap(kept_[property.firstKept + i]);
    }

private:
    // The next content line (folded lines joined) cut into header; false for a line to pass
    // over: one without ":", or a folded one of a property that is not wanted.
    bool NextHeader(LineReader& reader, const std::vector<std::string_view>& wanted, Header& header,
                    std::string& scratch);
    // A QUOTED-PRINTABLE value whose line ends in "=" goes on on the next lines.
    std::string_view JoinSoftBreaks(LineReader& reader, std::string_view value,
                                    std::string& scratch);

    // Keeps text whose views outlive the line being read.
    std::string_view Keep(std::string&& text) {
        kept_.push_back(std::move(text));
        return kept_.back();
    }

    std::string converted_;
    std::string_view text_;
    TextSource source_;
    std::vector<ParamView> params_;
    std::deque<std::string> kept_;
};

} // namespace store::internal
