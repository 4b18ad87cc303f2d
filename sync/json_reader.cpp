/*
 * Walks the text with one cursor, at_, which the reading methods move forward and never back. The
 * caller drives: Object and Array take the brackets, commas and names, and hand over to a callback
 * at each value. That callback must consume exactly one value before it returns, or the next comma
 * or bracket is not found. Peek and Expect pass over blanks first, while Literal and Hex4 read at
 * the cursor as it stands. Fail throws and rolls nothing back, so at_ and depth_ stay where the
 * error left them.
 */
#include "sync/json_reader.h"

#include "platform/utf8.h"
#include "sync/sync_state.h"

namespace contactsync {

namespace {

// Deeper than any state of this program; a file nested deeper is no state of it.
constexpr int kDeepest = 32;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

} // namespace

void JsonReader::Fail(const std::string& what) const {
    throw SyncStateError(what + " at byte " + std::to_string(at_) + ".");
}

void JsonReader::SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_]))
        ++at_;
}

char JsonReader::Peek() {
    SkipBlanks();
    if (at_ >= text_.size())
        Fail("The text ends too early");
    return text_[at_];
}

void JsonReader::Expect(char c) {
    if (Peek() != c)
        Fail(std::string("Expected '") + c + "'");
    ++at_;
}

// Near the end of the text substr gives fewer characters, so a word cut short compares unequal and
// needs no length check.
void JsonReader::Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word)
        Fail("Unexpected text");
    at_ += word.size();
}

void JsonReader::Object(const std::function<void(const std::string& name)>& field) {
    // Counts the open objects and arrays together, which bounds the recursion through the
    // callbacks: the 32nd level passes, the 33rd fails. Both normal exits must lower it again.
    if (++depth_ > kDeepest)
        Fail("Nested too deeply");
    Expect('{');
    // An empty object is taken here because the loop insists on a name. So {"a":1,} fails: after
    // the comma String expects a quote and meets the brace.
    if (Peek() == '}') {
        ++at_;
        --depth_;
        return;
    }
    for (;;) {
        const std::string name = String();
        Expect(':');
        field(name);
        if (Peek() == '}')
            break;
        Expect(',');
    }
    ++at_;
    --depth_;
}

void JsonReader::Array(const std::function<void()>& item) {
    if (++depth_ > kDeepest)
        Fail("Nested too deeply");
    Expect('[');
    if (Peek() == ']') {
        ++at_;
        --depth_;
        return;
    }
    for (;;) {
        item();
        if (Peek() == ']')
            break;
        Expect(',');
    }
    ++at_;
    --depth_;
}

// Reads exactly four digits, high one first: "00e9" goes 0, 0, 0xE, 0xE9. The length is checked
// once, so the loop can index freely.
std::uint32_t JsonReader::Hex4() {
    if (at_ + 4 > text_.size())
        Fail("The text ends too early");
    std::uint32_t code = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = text_[at_++];
        code <<= 4;
        if (c >= '0' && c <= '9')
            code |= std::uint32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            code |= std::uint32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            code |= std::uint32_t(c - 'A' + 10);
        else
            Fail("A \\u escape without four hex digits");
    }
    return code;
}

std::string JsonReader::String() {
    Expect('"');
    std::string value;
    for (;;) {
        // Copies whole runs up to the next quote or backslash. Both are ASCII and never occur
        // inside a longer UTF-8 character, so a run can be checked by itself.
        const std::size_t run = text_.find_first_of("\"\\", at_);
        if (run == std::string_view::npos)
            Fail("A string without its end");
        const std::string_view plain = text_.substr(at_, run - at_);
        for (const char c : plain)
            if (static_cast<unsigned char>(c) < 0x20)
                Fail("A control character in a string");
        CheckUtf8(plain);
        value += plain;
        at_ = run + 1;
        if (text_[run] == '"')
            return value;
        if (at_ >= text_.size())
            Fail("The text ends too early");
        const char escape = text_[at_++];
        switch (escape) {
        case '"': value += '"'; break;
        case '\\': value += '\\'; break;
        case '/': value += '/'; break;
        case 'b': value += '\b'; break;
        case 'f': value += '\f'; break;
        case 'n': value += '\n'; break;
        case 'r': value += '\r'; break;
        case 't': value += '\t'; break;
        case 'u': {
            std::uint32_t code = Hex4();
            if (code >= 0xD800 && code < 0xDC00) {
                Literal("\\u");
                const std::uint32_t low = Hex4();
                if (low < 0xDC00 || low >= 0xE000)
                    Fail("A lone surrogate");
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC00 && code < 0xE000) {
                Fail("A lone surrogate");
            }
            platform::AppendUtf8(value, code);
            break;
        }
        default:
            Fail("An unknown escape in a string");
        }
    }
}

void JsonReader::CheckUtf8(std::string_view bytes) const {
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Zero marks a byte that can't begin a character: a continuation byte, or 0xC0 and 0xC1,
        // which could only start overlong forms.
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || i + length > bytes.size())
            Fail("A string that is not UTF-8");
        // Keeps the lead byte's payload: five bits for length 2, four for 3, three for 4.
        std::uint32_t code = lead & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (!platform::IsUtf8Continuation(next))
                Fail("A string that is not UTF-8");
            code = (code << 6) | (next & 0x3F);
        }
        // The least code that needs this length. E0 80 AF decodes to 0x2F, below 0x800, and is
        // refused as overlong.
        const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
            Fail("A string that is not UTF-8");
        i += length;
    }
}

std::int64_t JsonReader::Integer() {
    SkipBlanks();
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-')
        ++at_;
    std::int64_t value = 0;
    std::size_t digits = 0;
    // Eighteen digits always fit in 64 bits, so the sum can't overflow. A nineteenth stays at the
    // cursor and is refused below, as are a fraction and an exponent.
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9' && digits < 18) {
        value = value * 10 + (text_[at_++] - '0');
        ++digits;
    }
    if (digits == 0 || (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' ||
                                               text_[at_] == 'E' ||
                                               (text_[at_] >= '0' && text_[at_] <= '9'))))
        Fail("Expected a whole number");
    return text_[start] == '-' ? -value : value;
}

void JsonReader::SkipValue() {
    SkipValue(depth_);
}

// Object and Array call back into this for each value inside, so a whole subtree is consumed and
// checked without being kept.
void JsonReader::SkipValue(int depth) {
    if (depth > kDeepest)
        Fail("Nested too deeply");
    switch (Peek()) {
    case '"':
        String();
        return;
    case '{':
        Object([&](const std::string&) { SkipValue(depth + 1); });
        return;
    case '[':
        Array([&] { SkipValue(depth + 1); });
        return;
    case 't':
        Literal("true");
        return;
    case 'f':
        Literal("false");
        return;
    case 'n':
        Literal("null");
        return;
    default:
        break;
    }
    // A number: digits, sign, point and exponent.
    const std::size_t start = at_;
    while (at_ < text_.size() && std::string_view("+-.0123456789eE").find(text_[at_]) !=
                                     std::string_view::npos)
        ++at_;
    if (at_ == start)
        Fail("Unexpected text");
}

void JsonReader::End() {
    SkipBlanks();
    if (at_ != text_.size())
        Fail("Text after the end");
}

} // namespace contactsync
