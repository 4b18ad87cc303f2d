/*
 * Cuts a vCard file's text into cards and properties that are views of that text, leaving values
 * encoded. Read drives the work: NextHeader fetches a content line, joins its folds and has
 * SplitHeader cut it, then JoinSoftBreaks follows a QUOTED-PRINTABLE value onto later lines. Text
 * that had to be joined is stored in kept_, a deque whose strings stay in place as it grows, so
 * views into them hold. Parameters of all properties share params_, where each property remembers
 * its start and count.
 */
#include "store/vcard_lexer.h"

#include "store/ascii_utf8.h"
#include "store/byte_order.h"

namespace store::internal {

namespace {

// Strict on purpose: a blank or other punctuation rules a word out, so value text such as "See you
// at 5: bring it" is not taken for a property by IsPropertyLine.
bool IsName(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9') &&
            c != '-' && c != '_')
            return false;
    return true;
}

bool IsWanted(const std::vector<std::string_view>& wanted, std::string_view name) {
    if (wanted.empty())
        return true;
    for (std::string_view one : wanted)
        if (EqualsAsciiNoCase(name, one))
            return true;
    return false;
}

// "BEGIN:VCARD" or "END:VCARD".
bool IsCardMarker(const Header& header, std::string_view marker) {
    // The value is trimmed, so a marker with blanks after it still opens or closes a card.
    return EqualsAsciiNoCase(header.name, marker) &&
           EqualsAsciiNoCase(Trimmed(header.value), "VCARD");
}

bool IsQuotedPrintable(const Header& header) {
    return TransferOf(ParamOf(header.params, "ENCODING")) == Transfer::QuotedPrintable;
}

} // namespace

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool SplitHeader(std::string_view line, Header& header) {
    // Read reuses one Header for all lines; without this reset a line would inherit the group and
    // parameters of the one before.
    header.group = {};
    header.params.clear();
    std::size_t i = 0;
    const std::size_t n = line.size();
    std::size_t nameStart = 0;
    while (i < n && line[i] != ';' && line[i] != ':') {
        // Only the first dot ends a group: "item1.X.Y" gives group "item1" and name "X.Y".
        if (line[i] == '.' && nameStart == 0) {
            header.group = Trimmed(line.substr(0, i));
            nameStart = i + 1;
        }
        ++i;
    }
    if (i >= n)
        return false;
    header.name = Trimmed(line.substr(nameStart, i - nameStart));
    while (i < n && line[i] == ';') {
        ++i;
        std::size_t start = i;
        bool quoted = false;
        std::size_t equals = std::string_view::npos;
        // Inside quotes ";" and ":" are plain text. A quote left open runs to the end of the line,
        // which is then refused as having no value.
        while (i < n && (quoted || (line[i] != ';' && line[i] != ':'))) {
            if (line[i] == '"')
                quoted = !quoted;
            else if (line[i] == '=' && !quoted && equals == std::string_view::npos)
                equals = i;
            ++i;
        }
        if (i >= n)
            return false;
        if (equals == std::string_view::npos) {
            // Empty parameters, as in "TEL;;HOME:5", are dropped.
            std::string_view bare = Trimmed(line.substr(start, i - start));
            if (!bare.empty())
                header.params.emplace_back(IsEncodingName(bare) ? "ENCODING" : "TYPE", bare);
        } else {
            // For "TEL;TYPE=home:5" start is 4, equals 8 and i 13, so the name is "TYPE" and the
            // value the 13 - 8 - 1 = 4 characters "home".
            header.params.emplace_back(Trimmed(line.substr(start, equals - start)),
                                       Trimmed(line.substr(equals + 1, i - equals - 1)));
        }
    }
    // The value starts after the first unquoted ":", so later colons, as in "TEL:tel:555", belong
    // to it. Its blanks are kept.
    header.value = line.substr(i + 1);
    return true;
}

bool IsPropertyLine(std::string_view line) {
    Header header;
    return SplitHeader(line, header) && IsName(header.name) &&
           (header.group.empty() || IsName(header.group));
}

std::string_view ParamOf(const std::vector<ParamView>& params, std::string_view name) {
    for (const auto& param : params)
        if (EqualsAsciiNoCase(param.first, name))
            return param.second;
    return {};
}

bool TypeListHas(std::string_view values, std::string_view type) {
    while (!values.empty()) {
        std::size_t comma = values.find(',');
        std::string_view one = Trimmed(values.substr(0, comma));
        // Quotes are stripped from each piece because they may enclose the whole list: "home,fax"
        // in quotes is cut into pieces with one quote each.
        while (!one.empty() && one.front() == '"')
            one.remove_prefix(1);
        while (!one.empty() && one.back() == '"')
            one.remove_suffix(1);
        if (EqualsAsciiNoCase(one, type))
            return true;
        if (comma == std::string_view::npos)
            break;
        values.remove_prefix(comma + 1);
    }
    return false;
}

// ---- Reading without copying --------------------------------------------------------------

RawReader::RawReader(std::string_view bytes, const std::string& fallbackEncoding)
    : source_{false, &fallbackEncoding} {
    const ByteOrder order = DetectByteOrder(bytes);
    bytes.remove_prefix(order.markLength);
    if (order.encoding == FileEncoding::Utf16Le || order.encoding == FileEncoding::Utf16Be) {
        // converted_ owns the UTF-8 text that the views then point into, which is why it is a
        // member.
        converted_ = Utf16ToUtf8(bytes, order.encoding == FileEncoding::Utf16Be);
        bytes = converted_;
    }
    source_.forcedUtf8 = order.encoding != FileEncoding::Unmarked;
    text_ = bytes;
}

std::string_view RawReader::Param(const RawProperty& property, std::string_view name) const {
    const ParamView* params = ParamsOf(property);
    for (std::size_t i = 0; i < property.paramCount; ++i)
        if (EqualsAsciiNoCase(params[i].first, name))
            return params[i].second;
    return {};
}

bool RawReader::NextHeader(LineReader& reader, const std::vector<std::string_view>& wanted,
                           Header& header, std::string& scratch) {
    std::string_view line = reader.NextPhysical();
    // Only the first physical line has been read here. If the fold falls before the ":",
    // SplitHeader refuses that piece and the line is joined after all. Unwanted QUOTED-PRINTABLE
    // properties are joined too, since their end must be known before the next property can be
    // found.
    if (reader.ContinuesHere()) {
        // Folded: a property nobody wants (a picture, mostly) is passed over unjoined.
        if (SplitHeader(line, header) && !EqualsAsciiNoCase(header.name, "BEGIN") &&
            !EqualsAsciiNoCase(header.name, "END") && !EqualsAsciiNoCase(header.name, "VERSION") &&
            !IsWanted(wanted, header.name) && !IsQuotedPrintable(header)) {
            reader.SkipContinuations();
            return false;
        }
        scratch.assign(line);
        reader.JoinContinuations(scratch);
        // The view is taken from the string in kept_, not from scratch: moving a short string puts
        // its characters elsewhere.
        line = Keep(std::move(scratch));
        scratch = std::string();
    }
    return !line.empty() && SplitHeader(line, header);
}

std::string_view RawReader::JoinSoftBreaks(LineReader& reader, std::string_view value,
                                           std::string& scratch) {
    // The value goes on on the next lines, past empty ones.
    std::string joined(value);
    // At the end of the file a last "=" stays in the value. Otherwise "Hello =" followed by
    // "world" becomes "Hello world", and a line that ends in "=" again keeps the loop going.
    while (!joined.empty() && joined.back() == '=' && !reader.AtEnd()) {
        joined.pop_back();
        if (reader.EmptyLineHere()) {
            if (IsPropertyLine(reader.AfterEmptyLines()))
                break; // the writer's way to end a value: "=" and an empty line
            reader.SkipEmptyLines();
        }
        joined.append(reader.NextLogical(scratch));
    }
    return Keep(std::move(joined));
}

std::vector<RawCard> RawReader::Read(std::size_t maxCards,
                                     const std::vector<std::string_view>& wanted) {
    std::vector<RawCard> cards;
    // The limit is otherwise checked only when a card closes, so zero has to be caught here.
    if (maxCards == 0)
        return cards;
    LineReader reader(text_);
    std::string scratch;
    Header header;
    int depth = 0; // cards open; above 1 inside a nested card
    RawCard* card = nullptr;

    while (!reader.AtEnd()) {
        // Marks where this line's joined text begins in kept_. A property can own two entries, its
        // unfolded line and its value joined over soft breaks.
        const std::size_t keptBefore = kept_.size();
        if (!NextHeader(reader, wanted, header, scratch))
            continue;
        if (IsCardMarker(header, "BEGIN")) {
            // A nested BEGIN only raises the depth. The pointer is set anew for each outer card,
            // as growing the vector may move the earlier ones.
            if (++depth == 1) {
                const std::size_t position = cards.size() + 1;
                card = &cards.emplace_back();
                card->position = position;
            }
            continue;
        }
        if (IsCardMarker(header, "END")) {
            // An END without a BEGIN is ignored.
            if (depth > 0 && --depth == 0 && cards.size() >= maxCards)
                return cards;
            continue;
        }
        std::string_view value = header.value;
        // Done before the depth and name checks, so that the later lines of a skipped value are
        // not read as properties or card markers.
        if (!value.empty() && value.back() == '=' && IsQuotedPrintable(header))
            value = JoinSoftBreaks(reader, value, scratch);
        if (depth != 1)
            continue;
        if (EqualsAsciiNoCase(header.name, "VERSION")) {
            card->version = Trimmed(value);
            continue;
        }
        if (!IsWanted(wanted, header.name))
            continue;
        // Indices are stored, not pointers, since params_ may move as it grows. firstParam must be
        // taken before the parameters are appended below.
        card->properties.push_back({header.group, header.name, value, params_.size(),
                                    header.params.size(), keptBefore, kept_.size() - keptBefore});
        params_.insert(params_.end(), header.params.begin(), header.params.end());
    }
    return cards;
}

} // namespace store::internal
