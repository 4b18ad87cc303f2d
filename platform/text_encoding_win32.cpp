// Card text conversion on Windows: MultiByteToWideChar and WideCharToMultiByte, with the
// iconv-style encoding names mapped onto code pages.

#include "platform/text_encoding.h"
#include "platform/utf8.h"
#include "platform/wide_text_win32.h"

#include <windows.h>

#include <cctype>
#include <cstdlib>
#include <cwchar>
#include <utility>

namespace platform {

namespace {

constexpr UINT kUtf16Le = 1200;
constexpr UINT kUtf16Be = 1201;

std::string Folded(const std::string& name) {
    std::string out;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The code page of an encoding name; 0 when the name means nothing here.
UINT CodePageOf(const std::string& encoding) {
    const std::string name = Folded(encoding);
    struct Alias {
        const char* name;
        UINT codePage;
    };
    static constexpr Alias kAliases[] = {
        {"utf8", CP_UTF8},   {"utf16le", kUtf16Le}, {"utf16be", kUtf16Be}, {"usascii", 20127},
        {"ascii", 20127},    {"iso88591", 28591},   {"latin1", 28591},     {"iso88592", 28592},
        {"iso88595", 28595}, {"iso88597", 28597},   {"iso88599", 28599},   {"iso885915", 28605},
        {"latin9", 28605},   {"shiftjis", 932},     {"sjis", 932},         {"gbk", 936},
        {"gb2312", 936},     {"big5", 950},         {"euckr", 51949},      {"uhc", 949},
        {"koi8r", 20866},    {"macintosh", 10000},  {"macroman", 10000},
    };
    for (const Alias& alias : kAliases)
        if (name == alias.name)
            return alias.codePage;
    // "windows-1252", "cp932", "cp1252", "ibm850"
    for (const char* prefix : {"windows", "cp", "ibm"}) {
        const std::string p = prefix;
        if (name.size() > p.size() && name.compare(0, p.size(), p) == 0) {
            const std::string digits = name.substr(p.size());
            if (digits.find_first_not_of("0123456789") != std::string::npos || digits.size() > 5)
                return 0;
            return static_cast<UINT>(std::strtoul(digits.c_str(), nullptr, 10));
        }
    }
    return 0;
}

bool Usable(UINT codePage) {
    if (codePage == 0)
        return false;
    if (codePage == CP_UTF8 || codePage == kUtf16Le || codePage == kUtf16Be)
        return true;
    return IsValidCodePage(codePage) != 0;
}

// One character (one or two UTF-16 units) in the code page; false when it can't be written
// there exactly.
bool EncodeOne(const wchar_t* units, int count, UINT codePage, std::string& out) {
    char buffer[16];
    BOOL usedDefault = FALSE;
    // These code pages take neither the flag nor the question (UTF-7, ISO-2022, GB18030).
    const bool strict =
        codePage != 65000 && codePage != 54936 && !(codePage >= 50220 && codePage <= 50229);
    const int length =
        WideCharToMultiByte(codePage, strict ? WC_NO_BEST_FIT_CHARS : 0, units, count, buffer,
                            sizeof buffer, nullptr, strict ? &usedDefault : nullptr);
    if (length <= 0 || usedDefault)
        return false;
    // Without a best-fit mapping the text must come back as it went in.
    wchar_t back[4];
    const int backLength = MultiByteToWideChar(codePage, 0, buffer, length, back, 4);
    if (backLength != count || std::wmemcmp(back, units, static_cast<std::size_t>(count)) != 0)
        return false;
    out.append(buffer, static_cast<std::size_t>(length));
    return true;
}

// The Windows code pages give their unassigned bytes (0x81 in windows-1252) as the C1
// control of the same number instead of refusing them; no assigned byte of theirs is one.
bool GivesUnassignedAsControls(UINT codePage) {
    return codePage == 874 || (codePage >= 1250 && codePage <= 1258);
}

std::string Utf8Decoded(std::wstring wide, UINT codePage) {
    if (GivesUnassignedAsControls(codePage))
        for (wchar_t& unit : wide)
            if (unit >= 0x80 && unit <= 0x9F)
                unit = static_cast<wchar_t>(0xFFFD);
    if (codePage == 1258 && !wide.empty()) {
        // Vietnamese text keeps its tone marks apart in this code page; read, they join
        // their letters again, as the same text written from the keyboard has them.
        const int length = NormalizeString(NormalizationC, wide.data(),
                                           static_cast<int>(wide.size()), nullptr, 0);
        if (length > 0) {
            std::wstring composed(static_cast<std::size_t>(length), L'\0');
            const int got = NormalizeString(NormalizationC, wide.data(),
                                            static_cast<int>(wide.size()), composed.data(), length);
            if (got > 0) {
                composed.resize(static_cast<std::size_t>(got));
                wide = std::move(composed);
            }
        }
    }
    return Utf8FromWide(wide);
}

// The text in composed form (NFC); as it was when that fails.
std::wstring Composed(const std::wstring& text) {
    wchar_t buffer[16];
    const int length =
        NormalizeString(NormalizationC, text.data(), static_cast<int>(text.size()), buffer, 16);
    return length > 0 ? std::wstring(buffer, static_cast<std::size_t>(length)) : text;
}

// A letter that the code page has only as a base letter and combining marks (windows-1258:
// "ệ" is "ê" and a dot below), written as the largest base the code page holds and the
// marks left over; false when even those can't be written.
bool EncodeDecomposed(const wchar_t* units, int count, UINT codePage, std::string& out) {
    wchar_t parts[16];
    const int length = NormalizeString(NormalizationD, units, count, parts, 16);
    if (length <= 1 || parts[0] >= 0xD800)
        return false;
    std::wstring base(1, parts[0]);
    std::string baseBytes, marks, scratch;
    if (!EncodeOne(base.data(), 1, codePage, baseBytes))
        return false;
    for (int i = 1; i < length; ++i) {
        // Marks of other classes than the ones skipped may still join the base.
        const std::wstring joined = Composed(base + parts[i]);
        scratch.clear();
        if (joined.size() == 1 && EncodeOne(joined.data(), 1, codePage, scratch)) {
            base = joined;
            baseBytes = scratch;
        } else if (!EncodeOne(parts + i, 1, codePage, marks)) {
            return false;
        }
    }
    out += baseBytes + marks;
    return true;
}

} // namespace

std::string SystemCardEncoding() {
    return EncodingNameOfCodePage(static_cast<int>(GetACP()));
}

bool IsKnownEncoding(const std::string& encoding) {
    return Usable(CodePageOf(encoding));
}

bool EncodeText(std::string_view utf8, const std::string& encoding, std::string& out,
                std::size_t& failedAt) {
    out.clear();
    failedAt = 0;
    const UINT codePage = CodePageOf(encoding);
    if (!IsValidUtf8(utf8)) {
        // The first byte where the text stops being UTF-8.
        for (std::size_t i = 0; i < utf8.size();) {
            const std::size_t n = Utf8SequenceLength(static_cast<unsigned char>(utf8[i]));
            if (i + n > utf8.size() || !IsValidUtf8(utf8.substr(i, n))) {
                failedAt = i;
                return false;
            }
            i += n;
        }
        return false;
    }
    if (!Usable(codePage))
        return utf8.empty();
    if (codePage == CP_UTF8) {
        out.assign(utf8);
        return true;
    }
    std::size_t at = 0;
    while (at < utf8.size()) {
        const std::size_t n = Utf8SequenceLength(static_cast<unsigned char>(utf8[at]));
        const std::wstring units = WideFromUtf8(utf8.substr(at, n));
        if (codePage == kUtf16Le || codePage == kUtf16Be) {
            for (wchar_t unit : units) {
                const auto u = static_cast<unsigned>(unit);
                const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
                out += codePage == kUtf16Le ? lo : hi;
                out += codePage == kUtf16Le ? hi : lo;
            }
        } else if (!EncodeOne(units.data(), static_cast<int>(units.size()), codePage, out) &&
                   !EncodeDecomposed(units.data(), static_cast<int>(units.size()), codePage,
                                     out)) {
            failedAt = at;
            return false;
        }
        at += n;
    }
    return true;
}

std::string DecodeText(std::string_view bytes, const std::string& encoding) {
    const UINT codePage = CodePageOf(encoding);
    if (!Usable(codePage)) {
        std::string out;
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                out += "\xEF\xBF\xBD";
        }
        return out;
    }
    if (bytes.empty())
        return {};
    if (codePage == kUtf16Le || codePage == kUtf16Be) {
        std::wstring wide;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto a = static_cast<unsigned char>(bytes[i]);
            const auto b = static_cast<unsigned char>(bytes[i + 1]);
            wide += static_cast<wchar_t>(codePage == kUtf16Le ? (b << 8 | a) : (a << 8 | b));
        }
        if (bytes.size() % 2 != 0)
            wide += static_cast<wchar_t>(0xFFFD);
        // Lone surrogates become U+FFFD through the conversion to UTF-8.
        return Utf8FromWide(wide);
    }
    // Bytes that don't decode become U+FFFD, not the code page's own default character.
    std::wstring wide;
    const int whole = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                                          static_cast<int>(bytes.size()), nullptr, 0);
    if (whole > 0) {
        wide.resize(static_cast<std::size_t>(whole));
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(),
                            static_cast<int>(bytes.size()), wide.data(), whole);
        return Utf8Decoded(std::move(wide), codePage);
    }
    // One character at a time: the shortest run of up to four bytes that decodes.
    std::size_t at = 0;
    while (at < bytes.size()) {
        wchar_t units[4];
        int got = 0;
        std::size_t used = 1;
        for (; used <= 4 && at + used <= bytes.size(); ++used) {
            got = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data() + at,
                                      static_cast<int>(used), units, 4);
            if (got > 0)
                break;
        }
        if (got > 0) {
            wide.append(units, static_cast<std::size_t>(got));
            at += used;
        } else {
            wide += static_cast<wchar_t>(0xFFFD);
            ++at;
        }
    }
    return Utf8Decoded(std::move(wide), codePage);
}

} // namespace platform
