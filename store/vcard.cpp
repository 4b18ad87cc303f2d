#include "store/vcard.h"

#include "platform/text_encoding.h"
#include "store/internal.h"

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace store {

namespace internal {

// The first CR or LF at or after p, or end. Sixteen or eight bytes at a time: the lines of
// wrapped pictures are many and make up most of a card.
const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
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
        if ((((cr - kOnes) & ~cr) | ((lf - kOnes) & ~lf)) & kHighs)
            break;
        p += 8;
    }
#endif
    while (p < end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

} // namespace internal

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

using internal::EqualsAsciiNoCase;
using internal::StartsWithAsciiNoCase;

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
    return result;
}

// ---- Whole-file encodings -----------------------------------------------------------------

void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t at) {
        auto b0 = static_cast<unsigned char>(bytes[at]);
        auto b1 = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<std::uint32_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    };
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        std::uint32_t code = unit(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size()) {
            std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (code >= 0xD800 && code <= 0xDFFF)
            out += kReplacement;
        else
            AppendUtf8(out, code);
    }
    if (i < bytes.size())
        out += kReplacement; // an odd byte at the end
    return out;
}

// The bytes with every byte that is not part of a well-formed character as U+FFFD; nothing
// when they are well-formed already.
std::optional<std::string> RepairedUtf8(std::string_view bytes) {
    if (platform::IsValidUtf8(bytes))
        return std::nullopt;
    std::string out;
    out.reserve(bytes.size() + 8);
    std::size_t i = 0;
    while (i < bytes.size()) {
        auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + length <= bytes.size() && platform::IsValidUtf8(bytes.substr(i, length))) {
            out.append(bytes.data() + i, length);
            i += length;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

// ---- Transfer encodings -------------------------------------------------------------------

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Soft line breaks are joined while the lines are read; an "=" that starts no escape stays.
std::string DecodeQuotedPrintable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size()) {
            int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string DecodeBase64(std::string_view text) {
    static const auto kTable = [] {
        std::array<signed char, 256> table{};
        table.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            table[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        return table;
    }();
    std::string out;
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=')
            break;
        int digit = kTable[static_cast<unsigned char>(c)];
        if (digit < 0)
            continue; // line breaks and blanks of wrapped data
        bits = (bits << 6) | static_cast<std::uint32_t>(digit);
        if (++count == 4) {
            out += static_cast<char>((bits >> 16) & 0xFF);
            out += static_cast<char>((bits >> 8) & 0xFF);
            out += static_cast<char>(bits & 0xFF);
            bits = 0;
            count = 0;
        }
    }
    if (count == 2) {
        out += static_cast<char>((bits >> 4) & 0xFF);
    } else if (count == 3) {
        out += static_cast<char>((bits >> 10) & 0xFF);
        out += static_cast<char>((bits >> 2) & 0xFF);
    }
    return out;
}

enum class Transfer { None, QuotedPrintable, Base64 };

Transfer TransferOf(std::string_view encoding) {
    if (EqualsAsciiNoCase(encoding, "QUOTED-PRINTABLE"))
        return Transfer::QuotedPrintable;
    if (EqualsAsciiNoCase(encoding, "BASE64") || EqualsAsciiNoCase(encoding, "B"))
        return Transfer::Base64;
    return Transfer::None;
}

bool IsBinaryProperty(std::string_view name) {
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

// Those whose value is made of components (Components).
bool IsStructuredProperty(std::string_view name) {
    return name == "N" || name == "ADR" || name == "ORG";
}

bool IsEncodingName(std::string_view bare) {
    return TransferOf(bare) != Transfer::None || EqualsAsciiNoCase(bare, "8BIT") ||
           EqualsAsciiNoCase(bare, "7BIT");
}

// ---- Text ---------------------------------------------------------------------------------

// ASCII without the escape byte of ISO-2022: text in every encoding a card names but those
// that don't keep ASCII as it is.
bool IsPlainAscii(std::string_view bytes) {
    for (char c : bytes) {
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || u == 0x1B)
            return false;
    }
    return true;
}

bool KeepsAscii(std::string_view charset) {
    return !StartsWithAsciiNoCase(charset, "UTF-7") && !StartsWithAsciiNoCase(charset, "UTF-16") &&
           !StartsWithAsciiNoCase(charset, "UTF-32") && !StartsWithAsciiNoCase(charset, "UCS");
}

struct TextSource {
    bool forcedUtf8;             // the file's byte-order mark said so
    const std::string* fallback; // the card encoding
};

// The bytes as UTF-8 when they have to be converted or repaired; nothing when they are
// UTF-8 text as they stand, so that a caller holding them needn't copy them.
std::optional<std::string> ConvertedToUtf8(std::string_view bytes, std::string_view charset,
                                           const TextSource& source) {
    if (source.forcedUtf8)
        return RepairedUtf8(bytes);
    if (IsPlainAscii(bytes) && KeepsAscii(charset))
        return std::nullopt;
    if (!charset.empty()) {
        if (EqualsAsciiNoCase(charset, "UTF-8") || EqualsAsciiNoCase(charset, "UTF8"))
            return RepairedUtf8(bytes);
        std::string name(charset);
        if (platform::IsKnownEncoding(name))
            return platform::DecodeText(bytes, name);
    }
    if (platform::IsValidUtf8(bytes))
        return std::nullopt;
    return platform::DecodeText(bytes, *source.fallback);
}

std::string ToUtf8(std::string bytes, std::string_view charset, const TextSource& source) {
    if (std::optional<std::string> converted = ConvertedToUtf8(bytes, charset, source))
        return std::move(*converted);
    return bytes;
}

// Undoes backslash escapes in place, as the text only shrinks: \n and \N give a line
// break, any other character itself.
void Unescape(std::string& text) {
    std::size_t to = text.find('\\');
    if (to == std::string::npos)
        return;
    for (std::size_t from = to; from < text.size();) {
        if (text[from] == '\\' && from + 1 < text.size()) {
            const char next = text[from + 1];
            text[to++] = (next == 'n' || next == 'N') ? '\n' : next;
            from += 2;
        } else {
            text[to++] = text[from++];
        }
    }
    text.resize(to);
}

// 4.0's escapes in parameter values: ^n line break, ^' double quote, ^^ circumflex.
std::string CaretDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == 'n' || next == 'N') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == '\'') {
                out += '"';
                ++i;
                continue;
            }
            if (next == '^') {
                out += '^';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// ---- Lines --------------------------------------------------------------------------------

using internal::FindLineBreak;

class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }

    // The next physical line, without its line end (CR LF, LF, CR or CR CR LF).
    std::string_view NextPhysical() { return LineAt(pos_, pos_); }

    // True when the next line continues the one read last (it begins with a blank).
    bool ContinuesHere() const { return ContinuesAt(pos_); }

    // Appends the continuation lines that follow to joined, each without its blank; room is
    // made once, as a folded picture or note can be most of the card.
    void JoinContinuations(std::string& joined) {
        std::size_t length = 0;
        for (std::size_t at = pos_; ContinuesAt(at);)
            length += LineAt(at + 1, at).size();
        joined.reserve(joined.size() + length);
        while (ContinuesHere()) {
            ++pos_;
            joined.append(NextPhysical());
        }
    }

    bool EmptyLineHere() const {
        return pos_ < text_.size() && (text_[pos_] == '\r' || text_[pos_] == '\n');
    }

    void SkipEmptyLines() {
        std::size_t next = pos_;
        while (!AtEnd() && LineAt(pos_, next).empty())
            pos_ = next;
    }

    // The first line that is not empty, without reading it; empty at the end of the text.
    std::string_view AfterEmptyLines() const {
        std::string_view line;
        for (std::size_t at = pos_; at < text_.size() && line.empty();)
            line = LineAt(at, at);
        return line;
    }

    void SkipContinuations() {
        while (ContinuesHere()) {
            ++pos_;
            NextPhysical();
        }
    }

    // The next line with its continuation lines joined: a view into the text when there
    // were none, else into scratch.
    std::string_view NextLogical(std::string& scratch) {
        std::string_view first = NextPhysical();
        if (!ContinuesHere())
            return first;
        scratch.assign(first);
        JoinContinuations(scratch);
        return scratch;
    }

private:
    bool ContinuesAt(std::size_t at) const {
        return at < text_.size() && (text_[at] == ' ' || text_[at] == '\t');
    }

    // The physical line that starts at begin; next is set to where the one after it starts.
    std::string_view LineAt(std::size_t begin, std::size_t& next) const {
        const char* start = text_.data() + begin;
        const char* end = text_.data() + text_.size();
        const char* lineEnd = FindLineBreak(start, end);
        const char* after = lineEnd;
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

    std::string_view text_;
    std::size_t pos_ = 0;
};

using ParamView = std::pair<std::string_view, std::string_view>;

// A content line cut into views of itself; params' names as written (bare ones named
// TYPE or ENCODING), their values with quotes.
struct Header {
    std::string_view group, name, value;
    std::vector<ParamView> params;
};

// Splits "group.NAME;PARAM=VALUE:value"; false when the line has no ":" outside quotes.
bool SplitHeader(std::string_view line, Header& header) {
    header.group = {};
    header.params.clear();
    std::size_t i = 0;
    const std::size_t n = line.size();
    std::size_t nameStart = 0;
    while (i < n && line[i] != ';' && line[i] != ':') {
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
            std::string_view bare = Trimmed(line.substr(start, i - start));
            if (!bare.empty())
                header.params.emplace_back(IsEncodingName(bare) ? "ENCODING" : "TYPE", bare);
        } else {
            header.params.emplace_back(Trimmed(line.substr(start, equals - start)),
                                       Trimmed(line.substr(equals + 1, i - equals - 1)));
        }
    }
    header.value = line.substr(i + 1);
    return true;
}

bool IsName(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text)
        if (!(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && !(c >= '0' && c <= '9') &&
            c != '-' && c != '_')
            return false;
    return true;
}

// True when the line reads as a property of its own ("TEL;HOME:555", "END:VCARD"), not as
// the text of a value: its name, and group if any, are single words.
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

// Quotes only delimit: TYPE="work,voice" is TYPE=work,voice.
std::string Unquoted(std::string_view value) {
    std::string result;
    result.reserve(value.size());
    for (char c : value)
        if (c != '"')
            result += c;
    return result;
}

std::string_view ParamOf(const std::vector<std::pair<std::string, std::string>>& params,
                         std::string_view name) {
    for (const auto& param : params)
        if (param.first == name)
            return param.second;
    return {};
}

bool HasBackslashEscapes(std::string_view version) {
    return version != "2.1" && version != "1.0";
}

// A parameter value as the model holds it: without quotes, ^-escapes undone in 4.0.
std::string ParamValue(std::string_view raw, std::string_view version) {
    std::string value = Unquoted(raw);
    if (version == "4.0" && value.find('^') != std::string::npos)
        value = CaretDecoded(value);
    return value;
}

// A value's text in UTF-8 with its escapes still in; empty for the binary properties in
// BASE64, whose bytes nobody reads as text.
std::string EscapedText(std::string_view raw, std::string_view name, std::string_view encoding,
                        std::string_view charset, const TextSource& source) {
    const Transfer transfer = TransferOf(encoding);
    if (transfer == Transfer::Base64 && IsBinaryProperty(name))
        return std::string();
    if (transfer == Transfer::QuotedPrintable)
        return ToUtf8(DecodeQuotedPrintable(raw), charset, source);
    if (transfer == Transfer::Base64)
        return ToUtf8(DecodeBase64(raw), charset, source);
    if (std::optional<std::string> converted = ConvertedToUtf8(raw, charset, source))
        return std::move(*converted);
    return std::string(raw);
}

std::string TextOf(std::string escaped, bool backslashEscapes) {
    if (backslashEscapes)
        Unescape(escaped);
    return escaped;
}

// ---- Values -------------------------------------------------------------------------------

// The offset of the first of two bytes at or after from, or npos: find_first_of looks each
// byte up in its set, which costs more than the search itself.
std::size_t FindEither(std::string_view text, char a, char b, std::size_t from = 0) {
    for (std::size_t i = from; i < text.size(); ++i)
        if (text[i] == a || text[i] == b)
            return i;
    return std::string_view::npos;
}

std::size_t FindLineBreakIn(std::string_view text, std::size_t from = 0) {
    if (from >= text.size())
        return std::string_view::npos;
    const char* end = text.data() + text.size();
    const char* at = internal::FindLineBreak(text.data() + from, end);
    return at == end ? std::string_view::npos : static_cast<std::size_t>(at - text.data());
}

// The lines of a value joined by ", ", empty lines dropped: for the one-line fields.
std::string OneLine(std::string_view text) {
    if (FindLineBreakIn(text) == std::string_view::npos)
        return std::string(text);
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = FindLineBreakIn(text, start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start) {
            if (!out.empty())
                out += ", ";
            out.append(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return out;
}

// The line breaks of the text that are not CR LF.
std::size_t LoneBreaks(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = FindLineBreakIn(text); at != std::string_view::npos;) {
        const bool crLf = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n';
        count += crLf ? 0 : 1;
        at = FindLineBreakIn(text, at + (crLf ? 2 : 1));
    }
    return count;
}

// Line breaks of any kind as CR LF, the program's own; room made once, as a note can be
// most of the card.
std::string WithCrLf(std::string_view text, std::size_t loneBreaks) {
    std::string out;
    out.reserve(text.size() + loneBreaks);
    std::size_t start = 0;
    for (std::size_t at = FindLineBreakIn(text); at != std::string_view::npos;
         at = FindLineBreakIn(text, start)) {
        out.append(text, start, at - start);
        out += "\r\n";
        start = at + (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1);
    }
    out.append(text, start, std::string_view::npos);
    return out;
}

std::string WithCrLf(std::string_view text) {
    return WithCrLf(text, LoneBreaks(text));
}

// The same, moved rather than copied when every line break is CR LF already.
std::string WithCrLf(std::string&& text) {
    const std::size_t loneBreaks = LoneBreaks(text);
    if (loneBreaks == 0)
        return std::move(text);
    return WithCrLf(std::string_view(text), loneBreaks);
}

// The components of a structured value at unescaped ";", each with its escapes undone
// (2.1 escapes only the ";").
std::vector<std::string> SplitComponents(std::string_view text, bool backslashEscapes) {
    std::vector<std::string> components(1);
    std::size_t start = 0;
    for (std::size_t at = FindEither(text, ';', '\\'); at != std::string_view::npos;
         at = FindEither(text, ';', '\\', start)) {
        components.back().append(text, start, at - start);
        start = at + 1;
        if (text[at] == ';') {
            components.emplace_back();
            continue;
        }
        if (at + 1 >= text.size()) {
            components.back() += '\\';
            continue;
        }
        const char next = text[at + 1];
        if (backslashEscapes) {
            components.back() += (next == 'n' || next == 'N') ? '\n' : next;
            start = at + 2;
        } else if (next == ';') {
            components.back() += ';';
            start = at + 2;
        } else {
            components.back() += '\\';
        }
    }
    components.back().append(text, start, std::string_view::npos);
    return components;
}

// True when a comma-separated TYPE value names the type (quotes and letter case aside).
bool TypeListHas(std::string_view values, std::string_view type) {
    while (!values.empty()) {
        std::size_t comma = values.find(',');
        std::string_view one = Trimmed(values.substr(0, comma));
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

// Lower is more preferred: PREF=n, TYPE=pref as 1, neither last.
int PreferenceRank(std::string_view pref, bool typedPref) {
    int rank = 0;
    for (char c : pref) {
        if (c == '"' || c == ' ')
            continue;
        if (c < '0' || c > '9' || rank > 1000) {
            rank = 0;
            break;
        }
        rank = rank * 10 + (c - '0');
    }
    if (rank > 0)
        return rank;
    return typedPref ? 1 : INT_MAX;
}

// ---- Reading without copying --------------------------------------------------------------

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

class RawReader {
public:
    RawReader(std::string_view bytes, const std::string& fallbackEncoding)
        : source_{false, &fallbackEncoding} {
        if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
            bytes.remove_prefix(3);
            source_.forcedUtf8 = true;
        } else if (bytes.size() >= 2 &&
                   (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
            converted_ = Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
            bytes = converted_;
            source_.forcedUtf8 = true;
        } else if (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0')) {
            // UTF-16 without a mark: "B" of "BEGIN" beside a zero byte.
            converted_ = Utf16ToUtf8(bytes, bytes[0] == '\0');
            bytes = converted_;
            source_.forcedUtf8 = true;
        }
        text_ = bytes;
    }
    RawReader(const RawReader&) = delete;
    RawReader& operator=(const RawReader&) = delete;

    // The cards, at most maxCards; only properties named in wanted (all when empty).
    std::vector<RawCard> Read(std::size_t maxCards, const std::vector<std::string_view>& wanted);

    const ParamView* ParamsOf(const RawProperty& property) const {
        return params_.data() + property.firstParam;
    }
    std::string_view Param(const RawProperty& property, std::string_view name) const {
        const ParamView* params = ParamsOf(property);
        for (std::size_t i = 0; i < property.paramCount; ++i)
            if (EqualsAsciiNoCase(params[i].first, name))
                return params[i].second;
        return {};
    }
    const TextSource& Source() const { return source_; }

    // Frees the joined lines that the property's views point into, once it has been
    // copied: a folded note is as large as the card.
    void Release(const RawProperty& property) {
        for (std::size_t i = 0; i < property.keptCount; ++i)
            std::string().swap(kept_[property.firstKept + i]);
    }

private:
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

std::vector<RawCard> RawReader::Read(std::size_t maxCards,
                                     const std::vector<std::string_view>& wanted) {
    std::vector<RawCard> cards;
    if (maxCards == 0)
        return cards;
    auto isWanted = [&wanted](std::string_view name) {
        if (wanted.empty())
            return true;
        for (std::string_view one : wanted)
            if (EqualsAsciiNoCase(name, one))
                return true;
        return false;
    };

    LineReader reader(text_);
    std::string scratch;
    Header header;
    std::size_t position = 0;
    int depth = 0; // cards open; above 1 inside a nested card
    RawCard* card = nullptr;

    while (!reader.AtEnd()) {
        const std::size_t keptBefore = kept_.size();
        std::string_view line = reader.NextPhysical();
        if (reader.ContinuesHere()) {
            // Folded: a property nobody wants (a picture, mostly) is passed over unjoined.
            if (SplitHeader(line, header) && !EqualsAsciiNoCase(header.name, "BEGIN") &&
                !EqualsAsciiNoCase(header.name, "END") &&
                !EqualsAsciiNoCase(header.name, "VERSION") && !isWanted(header.name) &&
                TransferOf(ParamOf(header.params, "ENCODING")) != Transfer::QuotedPrintable) {
                reader.SkipContinuations();
                continue;
            }
            scratch.assign(line);
            reader.JoinContinuations(scratch);
            line = Keep(std::move(scratch));
            scratch = std::string();
        }
        if (line.empty() || !SplitHeader(line, header))
            continue;
        if (EqualsAsciiNoCase(header.name, "BEGIN") &&
            EqualsAsciiNoCase(Trimmed(header.value), "VCARD")) {
            if (++depth == 1) {
                cards.emplace_back();
                card = &cards.back();
                card->position = ++position;
            }
            continue;
        }
        if (EqualsAsciiNoCase(header.name, "END") &&
            EqualsAsciiNoCase(Trimmed(header.value), "VCARD")) {
            if (depth > 0 && --depth == 0) {
                card = nullptr;
                if (cards.size() >= maxCards)
                    return cards;
            }
            continue;
        }

        std::string_view value = header.value;
        if (!value.empty() && value.back() == '=' &&
            TransferOf(ParamOf(header.params, "ENCODING")) == Transfer::QuotedPrintable) {
            // Soft line breaks: the value goes on on the next lines, past empty ones.
            std::string joined(value);
            while (!joined.empty() && joined.back() == '=' && !reader.AtEnd()) {
                joined.pop_back();
                if (reader.EmptyLineHere()) {
                    if (IsPropertyLine(reader.AfterEmptyLines()))
                        break; // the writer's way to end a value: "=" and an empty line
                    reader.SkipEmptyLines();
                }
                joined.append(reader.NextLogical(scratch));
            }
            value = Keep(std::move(joined));
        }
        if (depth != 1)
            continue;
        if (EqualsAsciiNoCase(header.name, "VERSION")) {
            card->version = Trimmed(value);
            continue;
        }
        if (!isWanted(header.name))
            continue;
        RawProperty property;
        property.group = header.group;
        property.name = header.name;
        property.value = value;
        property.firstParam = params_.size();
        property.paramCount = header.params.size();
        property.firstKept = keptBefore;
        property.keptCount = kept_.size() - keptBefore;
        params_.insert(params_.end(), header.params.begin(), header.params.end());
        card->properties.push_back(property);
    }
    return cards;
}

// ---- Mapping ------------------------------------------------------------------------------

// What the mapping asks of a property, over the model's properties.
class ModelProperty {
public:
    explicit ModelProperty(const VCardProperty& property) : property_(&property) {}
    bool Is(std::string_view upperName) const { return property_->name == upperName; }
    bool HasType(std::string_view type) const { return property_->HasType(type); }
    int Rank() const {
        return PreferenceRank(property_->Param("PREF"), property_->HasType("PREF"));
    }
    const std::string& Text() const { return property_->value; }
    std::vector<std::string> Parts() const { return property_->Components(); }
    const VCardProperty& Source() const { return *property_; }

private:
    const VCardProperty* property_;
};

// The same over the views of a RawReader: only what the mapping takes is decoded.
class ViewedProperty {
public:
    ViewedProperty(const RawProperty& property, const RawReader& reader, std::string_view version)
        : property_(&property), reader_(&reader), version_(version) {}
    bool Is(std::string_view upperName) const {
        return EqualsAsciiNoCase(property_->name, upperName);
    }
    bool HasType(std::string_view type) const {
        const ParamView* params = reader_->ParamsOf(*property_);
        for (std::size_t i = 0; i < property_->paramCount; ++i)
            if (EqualsAsciiNoCase(params[i].first, "TYPE") &&
                TypeListHas(Unquoted(params[i].second), type))
                return true;
        return false;
    }
    int Rank() const {
        return PreferenceRank(Unquoted(reader_->Param(*property_, "PREF")), HasType("PREF"));
    }
    std::string Text() const { return TextOf(Escaped(), HasBackslashEscapes(version_)); }
    std::vector<std::string> Parts() const {
        return SplitComponents(Escaped(), HasBackslashEscapes(version_));
    }

private:
    std::string Escaped() const {
        return EscapedText(property_->value, Upper(property_->name),
                           Unquoted(reader_->Param(*property_, "ENCODING")),
                           Unquoted(reader_->Param(*property_, "CHARSET")), reader_->Source());
    }

    const RawProperty* property_;
    const RawReader* reader_;
    std::string_view version_;
};

std::string Component(const std::vector<std::string>& components, std::size_t index) {
    return index < components.size() ? components[index] : std::string();
}

template <class Property> std::string PhoneNumber(const Property& tel) {
    std::string number = tel.Text();
    std::string_view view = number;
    if (StartsWithAsciiNoCase(view, "tel:"))
        view.remove_prefix(4);
    return OneLine(view);
}

template <class Property>
const Property* First(const std::vector<Property>& properties, std::string_view name) {
    for (const auto& property : properties)
        if (property.Is(name))
            return &property;
    return nullptr;
}

// The most preferred of the properties of that name, else the first; nullptr when none.
template <class Property>
const Property* Preferred(const std::vector<Property>& properties, std::string_view name) {
    const Property* best = nullptr;
    int bestRank = INT_MAX;
    for (const auto& property : properties) {
        if (!property.Is(name))
            continue;
        int rank = property.Rank();
        if (best == nullptr || rank < bestRank) {
            best = &property;
            bestRank = rank;
        }
    }
    return best;
}

// used, when given, receives the properties that gave the fields other than the names.
template <class Property>
ContactCard Map(const std::vector<Property>& properties,
                std::vector<const Property*>* used = nullptr) {
    ContactCard result;
    auto use = [used](const Property* property) {
        if (used != nullptr && property != nullptr)
            used->push_back(property);
    };

    std::vector<std::string> name;
    if (const Property* n = First(properties, "N"))
        name = n->Parts();
    if (!Component(name, 0).empty() || !Component(name, 1).empty()) {
        result.LastName = OneLine(Component(name, 0));
        result.FirstName = OneLine(Component(name, 1));
    } else if (const Property* fn = First(properties, "FN"); fn != nullptr && !fn->Text().empty()) {
        result.FirstName = OneLine(fn->Text());
    } else if (const Property* org = First(properties, "ORG")) {
        for (const auto& component : org->Parts())
            if (!component.empty()) {
                result.FirstName = OneLine(component);
                break;
            }
    }

    const Property* phone = nullptr;
    const Property* homePhone = nullptr;
    const Property* fax = nullptr;
    for (const auto& tel : properties) {
        if (!tel.Is("TEL"))
            continue;
        if (tel.HasType("FAX")) {
            if (fax == nullptr)
                fax = &tel;
            continue;
        }
        if (phone == nullptr)
            phone = &tel;
        if (homePhone == nullptr && tel.HasType("HOME"))
            homePhone = &tel;
    }
    if (homePhone != nullptr)
        phone = homePhone;
    if (phone != nullptr)
        result.Phone = PhoneNumber(*phone);
    if (fax != nullptr)
        result.Fax = PhoneNumber(*fax);
    use(phone);
    use(fax);

    const Property* email = Preferred(properties, "EMAIL");
    if (email != nullptr)
        result.Email = OneLine(email->Text());
    use(email);

    const Property* address = nullptr;
    for (const auto& adr : properties)
        if (adr.Is("ADR") && adr.HasType("HOME")) {
            address = &adr;
            break;
        }
    if (address == nullptr)
        address = Preferred(properties, "ADR");
    if (address != nullptr) {
        const auto parts = address->Parts();
        std::string street;
        for (std::size_t i = 0; i < 3; ++i) {
            std::string part = OneLine(Component(parts, i));
            if (part.empty())
                continue;
            if (!street.empty())
                street += ", ";
            street += part;
        }
        result.Address = std::move(street);
        result.City = OneLine(Component(parts, 3));
        std::string postalCode = OneLine(Component(parts, 5));
        if (!postalCode.empty())
            result.City += result.City.empty() ? postalCode : " " + postalCode;
        result.ProvinceState = OneLine(Component(parts, 4));
        result.Country = OneLine(Component(parts, 6));
    }
    use(address);

    const Property* url = First(properties, "URL");
    if (url != nullptr)
        result.Website = OneLine(url->Text());
    const Property* note = First(properties, "NOTE");
    if (note != nullptr)
        result.Note = WithCrLf(note->Text());
    use(url);
    use(note);
    return result;
}

} // namespace

// ---- VCardProperty and VCard --------------------------------------------------------------

std::string VCardProperty::Param(std::string_view paramName) const {
    return std::string(ParamOf(params, paramName));
}

bool VCardProperty::HasType(std::string_view type) const {
    for (const auto& param : params)
        if (param.first == "TYPE" && TypeListHas(param.second, type))
            return true;
    return false;
}

std::vector<std::string> VCardProperty::Components() const {
    if (IsStructuredProperty(name))
        return SplitComponents(escapedValue, backslashEscapes);
    return SplitComponents(value, false);
}

std::string VCardProperty::DecodedBinary() const {
    switch (TransferOf(ParamOf(params, "ENCODING"))) {
    case Transfer::Base64:
        return DecodeBase64(rawValue);
    case Transfer::QuotedPrintable:
        return DecodeQuotedPrintable(rawValue);
    case Transfer::None:
        break;
    }
    return rawValue;
}

const VCardProperty* VCard::Find(std::string_view propertyName) const {
    for (const auto& property : properties)
        if (property.name == propertyName)
            return &property;
    return nullptr;
}

// ---- Reading and mapping ------------------------------------------------------------------

std::vector<VCard> ParseVCards(std::string_view bytes, const std::string& fallbackEncoding,
                               std::size_t maxCards) {
    RawReader reader(bytes, fallbackEncoding);
    std::vector<VCard> cards;
    for (const RawCard& raw : reader.Read(maxCards, {})) {
        VCard& card = cards.emplace_back();
        card.version = std::string(raw.version);
        card.position = raw.position;
        const bool escapes = HasBackslashEscapes(raw.version);
        card.properties.reserve(raw.properties.size());
        for (const RawProperty& rawProperty : raw.properties) {
            VCardProperty& property = card.properties.emplace_back();
            property.group = std::string(rawProperty.group);
            property.name = Upper(rawProperty.name);
            const ParamView* params = reader.ParamsOf(rawProperty);
            for (std::size_t i = 0; i < rawProperty.paramCount; ++i)
                property.params.emplace_back(Upper(params[i].first),
                                             ParamValue(params[i].second, raw.version));
            property.backslashEscapes = escapes;
            std::string escaped =
                EscapedText(rawProperty.value, property.name, property.Param("ENCODING"),
                            property.Param("CHARSET"), reader.Source());
            // One copy of the text where nothing reads the others: a note can be most of the
            // card.
            const bool structured = IsStructuredProperty(property.name);
            if (structured || IsBinaryProperty(property.name))
                property.rawValue = std::string(rawProperty.value);
            if (structured)
                property.escapedValue = escaped;
            property.value = TextOf(std::move(escaped), escapes);
            reader.Release(rawProperty);
        }
    }
    return cards;
}

ContactCard TakeContactCard(VCard& card, std::vector<const VCardProperty*>* used) {
    std::string note;
    for (VCardProperty& property : card.properties)
        if (property.name == "NOTE") {
            note = std::move(property.value);
            property.value.clear();
            break;
        }
    ContactCard result = MapToContactCard(card, used);
    result.Note = WithCrLf(std::move(note));
    return result;
}

ContactCard MapToContactCard(const VCard& card, std::vector<const VCardProperty*>* used) {
    std::vector<ModelProperty> properties;
    properties.reserve(card.properties.size());
    for (const auto& property : card.properties)
        properties.emplace_back(property);
    std::vector<const ModelProperty*> mapped;
    ContactCard result = Map(properties, used != nullptr ? &mapped : nullptr);
    if (used != nullptr)
        for (const ModelProperty* property : mapped)
            used->push_back(&property->Source());
    return result;
}

std::optional<ContactCard> ReadContactCard(std::string_view bytes,
                                           const std::string& fallbackEncoding) {
    static const std::vector<std::string_view> kMapped = {"N",     "FN",  "ORG", "TEL",
                                                          "EMAIL", "ADR", "URL", "NOTE"};
    RawReader reader(bytes, fallbackEncoding);
    std::vector<RawCard> cards = reader.Read(1, kMapped);
    if (cards.empty())
        return std::nullopt;
    std::vector<ViewedProperty> properties;
    properties.reserve(cards.front().properties.size());
    for (const auto& property : cards.front().properties)
        properties.emplace_back(property, reader, cards.front().version);
    return Map(properties);
}

} // namespace store
