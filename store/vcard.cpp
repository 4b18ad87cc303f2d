#include "store/vcard.h"

#include "platform/text_encoding.h"

#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace store {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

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
        c = UpperAscii(c);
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

// The bytes with every byte that is not part of a well-formed character as U+FFFD.
std::string RepairedUtf8(std::string_view bytes) {
    if (platform::IsValidUtf8(bytes))
        return std::string(bytes);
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
    if (EqualsIgnoringCase(encoding, "QUOTED-PRINTABLE"))
        return Transfer::QuotedPrintable;
    if (EqualsIgnoringCase(encoding, "BASE64") || EqualsIgnoringCase(encoding, "B"))
        return Transfer::Base64;
    return Transfer::None;
}

bool IsBinaryProperty(std::string_view name) {
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY";
}

bool IsEncodingName(std::string_view bare) {
    return TransferOf(bare) != Transfer::None || EqualsIgnoringCase(bare, "8BIT") ||
           EqualsIgnoringCase(bare, "7BIT");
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
    return !StartsWithIgnoringCase(charset, "UTF-7") && !StartsWithIgnoringCase(charset, "UTF-16") &&
           !StartsWithIgnoringCase(charset, "UTF-32") && !StartsWithIgnoringCase(charset, "UCS");
}

struct TextSource {
    bool forcedUtf8;                    // the file's byte-order mark said so
    const std::string* fallback;        // the card encoding
};

std::string ToUtf8(std::string_view bytes, std::string_view charset, const TextSource& source) {
    if (source.forcedUtf8)
        return RepairedUtf8(bytes);
    if (IsPlainAscii(bytes) && KeepsAscii(charset))
        return std::string(bytes);
    if (!charset.empty()) {
        if (EqualsIgnoringCase(charset, "UTF-8") || EqualsIgnoringCase(charset, "UTF8"))
            return RepairedUtf8(bytes);
        std::string name(charset);
        if (platform::IsKnownEncoding(name))
            return platform::DecodeText(bytes, name);
    }
    if (platform::IsValidUtf8(bytes))
        return std::string(bytes);
    return platform::DecodeText(bytes, *source.fallback);
}

// Undoes backslash escapes: \n and \N give a line break, any other character itself.
std::string Unescaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            out += (next == 'n' || next == 'N') ? '\n' : next;
        } else {
            out += c;
        }
    }
    return out;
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

class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}

    bool AtEnd() const { return pos_ >= text_.size(); }

    // The next physical line, without its line end.
    std::string_view NextPhysical() {
        const char* begin = text_.data() + pos_;
        const char* end = text_.data() + text_.size();
        const char* newline = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
        if (newline == nullptr)
            newline = end;
        const char* cr = static_cast<const char*>(std::memchr(begin, '\r', newline - begin));
        std::string_view line;
        if (cr == nullptr) {
            line = std::string_view(begin, newline - begin);
            pos_ = static_cast<std::size_t>(newline - text_.data()) + (newline < end ? 1 : 0);
        } else {
            line = std::string_view(begin, cr - begin);
            const char* next = cr;
            while (next < end && *next == '\r')
                ++next;
            if (next < end && *next == '\n')
                ++next;
            pos_ = static_cast<std::size_t>(next - text_.data());
        }
        return line;
    }

    // The next line with its continuation lines joined; a view into the text when there
    // were none, else into scratch.
    std::string_view NextLogical(std::string& scratch) {
        std::string_view first = NextPhysical();
        if (!ContinuesHere())
            return first;
        scratch.assign(first);
        while (ContinuesHere()) {
            ++pos_; // the one blank that folding put in
            scratch.append(NextPhysical());
        }
        return scratch;
    }

private:
    bool ContinuesHere() const {
        return pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t');
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

struct Header {
    std::string_view group, name, value;
    std::vector<std::pair<std::string, std::string>> params;
};

// Splits "group.NAME;PARAM=VALUE:value"; false when the line has no ":" outside quotes.
bool SplitHeader(std::string_view line, Header& header) {
    std::size_t i = 0;
    const std::size_t n = line.size();
    std::size_t nameStart = 0;
    while (i < n && line[i] != ';' && line[i] != ':') {
        if (line[i] == '.' && header.group.empty()) {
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
        std::string_view param = line.substr(start, i - start);
        std::string name, value;
        if (equals == std::string_view::npos) {
            value = std::string(Trimmed(param));
            if (value.empty())
                continue;
            name = IsEncodingName(value) ? "ENCODING" : "TYPE";
        } else {
            name = Upper(Trimmed(line.substr(start, equals - start)));
            std::string_view raw = Trimmed(line.substr(equals + 1, i - equals - 1));
            // Quotes only delimit: TYPE="work,voice" is TYPE=work,voice.
            value.reserve(raw.size());
            for (char c : raw)
                if (c != '"')
                    value += c;
        }
        header.params.emplace_back(std::move(name), std::move(value));
    }
    header.value = line.substr(i + 1);
    return true;
}

std::string_view ParamOf(const std::vector<std::pair<std::string, std::string>>& params,
                         std::string_view name) {
    for (const auto& param : params)
        if (param.first == name)
            return param.second;
    return {};
}

void Decode(VCardProperty& property, const VCard& card, const TextSource& source) {
    property.backslashEscapes = card.version != "2.1" && card.version != "1.0";
    if (card.version == "4.0")
        for (auto& param : property.params)
            if (param.second.find('^') != std::string::npos)
                param.second = CaretDecoded(param.second);

    const Transfer transfer = TransferOf(ParamOf(property.params, "ENCODING"));
    if (transfer == Transfer::Base64 && IsBinaryProperty(property.name))
        return; // DecodedBinary gives the bytes when someone wants them
    std::string decoded;
    std::string_view bytes = property.rawValue;
    if (transfer == Transfer::QuotedPrintable) {
        decoded = DecodeQuotedPrintable(bytes);
        bytes = decoded;
    } else if (transfer == Transfer::Base64) {
        decoded = DecodeBase64(bytes);
        bytes = decoded;
    }
    property.escapedValue = ToUtf8(bytes, ParamOf(property.params, "CHARSET"), source);
    if (property.backslashEscapes && property.escapedValue.find('\\') != std::string::npos)
        property.value = Unescaped(property.escapedValue);
    else
        property.value = property.escapedValue;
}

// ---- Mapping ------------------------------------------------------------------------------

// The lines of a value joined by ", ", empty lines dropped: for the one-line fields.
std::string OneLine(std::string_view text) {
    if (text.find_first_of("\r\n") == std::string_view::npos)
        return std::string(text);
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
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

// Line breaks of any kind as CR LF, the program's own.
std::string WithCrLf(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

// Lower is more preferred: PREF=n, TYPE=pref as 1, neither last.
int PreferenceRank(const VCardProperty& property) {
    std::string pref = property.Param("PREF");
    if (!pref.empty()) {
        int rank = std::atoi(pref.c_str());
        if (rank > 0)
            return rank;
    }
    return property.HasType("PREF") ? 1 : INT_MAX;
}

std::vector<const VCardProperty*> All(const VCard& card, std::string_view name) {
    std::vector<const VCardProperty*> found;
    for (const auto& property : card.properties)
        if (property.name == name)
            found.push_back(&property);
    return found;
}

const VCardProperty* MostPreferred(const std::vector<const VCardProperty*>& properties) {
    const VCardProperty* best = nullptr;
    int bestRank = INT_MAX;
    for (const auto* property : properties) {
        int rank = PreferenceRank(*property);
        if (rank < bestRank) {
            best = property;
            bestRank = rank;
        }
    }
    return best;
}

std::string Component(const std::vector<std::string>& components, std::size_t index) {
    return index < components.size() ? components[index] : std::string();
}

std::string PhoneNumber(const VCardProperty& tel) {
    std::string_view number = tel.value;
    if (StartsWithIgnoringCase(number, "tel:"))
        number.remove_prefix(4);
    return OneLine(number);
}

} // namespace

// ---- VCardProperty and VCard --------------------------------------------------------------

std::string VCardProperty::Param(std::string_view paramName) const {
    return std::string(ParamOf(params, paramName));
}

bool VCardProperty::HasType(std::string_view type) const {
    for (const auto& param : params) {
        if (param.first != "TYPE")
            continue;
        std::string_view values = param.second;
        while (!values.empty()) {
            std::size_t comma = values.find(',');
            if (EqualsIgnoringCase(Trimmed(values.substr(0, comma)), type))
                return true;
            if (comma == std::string_view::npos)
                break;
            values.remove_prefix(comma + 1);
        }
    }
    return false;
}

std::vector<std::string> VCardProperty::Components() const {
    std::vector<std::string> components(1);
    const std::string& text = escapedValue;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (backslashEscapes) {
                components.back() += (next == 'n' || next == 'N') ? '\n' : next;
                ++i;
                continue;
            }
            if (next == ';') { // 2.1 escapes only the separator
                components.back() += ';';
                ++i;
                continue;
            }
        }
        if (c == ';')
            components.emplace_back();
        else
            components.back() += c;
    }
    return components;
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

// ---- Reading ------------------------------------------------------------------------------

std::vector<VCard> ParseVCards(std::string_view bytes, const std::string& fallbackEncoding,
                               std::size_t maxCards) {
    std::vector<VCard> cards;
    if (maxCards == 0)
        return cards;

    TextSource source{false, &fallbackEncoding};
    std::string converted;
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        bytes.remove_prefix(3);
        source.forcedUtf8 = true;
    } else if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        converted = Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
        bytes = converted;
        source.forcedUtf8 = true;
    } else if (bytes.size() >= 2 && (bytes[0] == '\0') != (bytes[1] == '\0')) {
        converted = Utf16ToUtf8(bytes, bytes[0] == '\0');
        bytes = converted;
        source.forcedUtf8 = true;
    }

    LineReader reader(bytes);
    std::string scratch, joined;
    std::size_t position = 0;
    int depth = 0; // cards open; above 1 inside a nested card
    VCard* card = nullptr;

    auto finish = [&] {
        for (auto& property : card->properties)
            Decode(property, *card, source);
        card = nullptr;
    };

    while (!reader.AtEnd()) {
        std::string_view line = reader.NextLogical(scratch);
        if (line.empty())
            continue;
        Header header;
        if (!SplitHeader(line, header))
            continue;
        if (EqualsIgnoringCase(header.name, "BEGIN") &&
            EqualsIgnoringCase(Trimmed(header.value), "VCARD")) {
            if (++depth == 1) {
                cards.emplace_back();
                card = &cards.back();
                card->position = ++position;
            }
            continue;
        }
        if (EqualsIgnoringCase(header.name, "END") &&
            EqualsIgnoringCase(Trimmed(header.value), "VCARD")) {
            if (depth > 0 && --depth == 0) {
                finish();
                if (cards.size() >= maxCards)
                    return cards;
            }
            continue;
        }
        if (depth != 1)
            continue;

        std::string name = Upper(header.name);
        if (name == "VERSION") {
            card->version = std::string(Trimmed(header.value));
            continue;
        }
        std::string_view value = header.value;
        if (TransferOf(ParamOf(header.params, "ENCODING")) == Transfer::QuotedPrintable &&
            !value.empty() && value.back() == '=') {
            // Soft line breaks: the value goes on on the next lines.
            joined.assign(value);
            while (!joined.empty() && joined.back() == '=' && !reader.AtEnd()) {
                joined.pop_back();
                joined.append(reader.NextLogical(scratch));
            }
            value = joined;
        }
        VCardProperty property;
        property.group = std::string(header.group);
        property.name = std::move(name);
        property.params = std::move(header.params);
        property.rawValue = std::string(value);
        card->properties.push_back(std::move(property));
    }
    if (card != nullptr)
        finish();
    return cards;
}

// ---- Mapping ------------------------------------------------------------------------------

ContactCard MapToContactCard(const VCard& card, std::vector<const VCardProperty*>* used) {
    ContactCard result;
    auto use = [used](const VCardProperty* property) {
        if (used != nullptr && property != nullptr)
            used->push_back(property);
    };

    const VCardProperty* n = card.Find("N");
    std::vector<std::string> name;
    if (n != nullptr)
        name = n->Components();
    if (!Component(name, 0).empty() || !Component(name, 1).empty()) {
        result.LastName = OneLine(Component(name, 0));
        result.FirstName = OneLine(Component(name, 1));
    } else if (const VCardProperty* fn = card.Find("FN"); fn != nullptr && !fn->value.empty()) {
        result.FirstName = OneLine(fn->value);
    } else if (const VCardProperty* org = card.Find("ORG"); org != nullptr) {
        for (const auto& component : org->Components())
            if (!component.empty()) {
                result.FirstName = OneLine(component);
                break;
            }
    }

    const VCardProperty* phone = nullptr;
    const VCardProperty* homePhone = nullptr;
    const VCardProperty* fax = nullptr;
    for (const auto* tel : All(card, "TEL")) {
        if (tel->HasType("FAX")) {
            if (fax == nullptr)
                fax = tel;
            continue;
        }
        if (phone == nullptr)
            phone = tel;
        if (homePhone == nullptr && tel->HasType("HOME"))
            homePhone = tel;
    }
    if (homePhone != nullptr)
        phone = homePhone;
    if (phone != nullptr)
        result.Phone = PhoneNumber(*phone);
    if (fax != nullptr)
        result.Fax = PhoneNumber(*fax);
    use(phone);
    use(fax);

    const auto emails = All(card, "EMAIL");
    const VCardProperty* email = MostPreferred(emails);
    if (email == nullptr && !emails.empty())
        email = emails.front();
    if (email != nullptr)
        result.Email = OneLine(email->value);
    use(email);

    const auto addresses = All(card, "ADR");
    const VCardProperty* address = nullptr;
    for (const auto* adr : addresses)
        if (adr->HasType("HOME")) {
            address = adr;
            break;
        }
    if (address == nullptr)
        address = MostPreferred(addresses);
    if (address == nullptr && !addresses.empty())
        address = addresses.front();
    if (address != nullptr) {
        const auto parts = address->Components();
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

    const VCardProperty* url = card.Find("URL");
    if (url != nullptr)
        result.Website = OneLine(url->value);
    const VCardProperty* note = card.Find("NOTE");
    if (note != nullptr)
        result.Note = WithCrLf(note->value);
    use(url);
    use(note);
    return result;
}

} // namespace store
