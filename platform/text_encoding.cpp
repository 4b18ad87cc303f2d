// The parts of text conversion that are the same on every system: which ANSI code page a
// locale has, how a code page is named, and whether bytes are UTF-8.
#include "platform/text_encoding.h"

#include "platform/utf8.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace platform {

namespace {

struct LanguagePage {
    const char* language; // ISO 639 code, lower case
    int codePage;
};

// The ANSI code page Windows gives each language's default locale. Languages whose code
// page depends on the territory or the script are decided before this table is read.
constexpr LanguagePage kLanguages[] = {
    // Central European
    {"pl", 1250}, {"cs", 1250}, {"sk", 1250}, {"hu", 1250}, {"sl", 1250}, {"hr", 1250},
    {"ro", 1250}, {"sq", 1250}, {"bs", 1250}, {"tk", 1250}, {"dsb", 1250}, {"hsb", 1250},
    // Cyrillic
    {"ru", 1251}, {"uk", 1251}, {"be", 1251}, {"bg", 1251}, {"mk", 1251}, {"sr", 1251},
    {"kk", 1251}, {"ky", 1251}, {"tt", 1251}, {"mn", 1251}, {"ba", 1251}, {"sah", 1251},
    {"tg", 1251}, {"cv", 1251},
    // Greek
    {"el", 1253},
    // Turkish and Azeri (Latin), Uzbek (Latin)
    {"tr", 1254}, {"az", 1254}, {"uz", 1254},
    // Hebrew
    {"he", 1255}, {"iw", 1255},
    // Arabic script
    {"ar", 1256}, {"fa", 1256}, {"ur", 1256}, {"ug", 1256}, {"ps", 1256}, {"sd", 1256},
    {"ckb", 1256},
    // Baltic
    {"lt", 1257}, {"lv", 1257}, {"et", 1257},
    // Vietnamese, Thai
    {"vi", 1258}, {"th", 874},
    // East Asian
    {"ja", 932}, {"ko", 949},
};

} // namespace

int AnsiCodePageForLocale(const std::string& locale) {
    // language[_territory][.codeset][@modifier]
    std::string name = LowerAscii(locale);
    std::string modifier;
    if (std::size_t at = name.find('@'); at != std::string::npos) {
        modifier = name.substr(at + 1);
        name.resize(at);
    }
    if (std::size_t dot = name.find('.'); dot != std::string::npos)
        name.resize(dot);
    std::string language = name, territory;
    if (std::size_t bar = name.find_first_of("_-"); bar != std::string::npos) {
        language = name.substr(0, bar);
        territory = name.substr(bar + 1);
    }

    if (language == "zh") {
        // Traditional script where Windows uses Big5; simplified everywhere else.
        if (territory == "tw" || territory == "hk" || territory == "mo" || territory == "hant")
            return 950;
        return 936;
    }
    // Serbian and Bosnian come in both scripts; the modifier or territory tells which.
    if (language == "sr")
        return modifier == "latin" || territory == "latn" ? 1250 : 1251;
    if (language == "bs")
        return modifier == "cyrillic" || territory == "cyrl" ? 1251 : 1250;
    if (language == "az" || language == "uz")
        return modifier == "cyrillic" || territory == "cyrl" ? 1251 : 1254;

    for (const auto& entry : kLanguages)
        if (language == entry.language)
            return entry.codePage;
    // Western European languages, "C", "POSIX" and anything unknown.
    return 1252;
}

std::string EncodingNameOfCodePage(int codePage) {
    if (codePage >= 1250 && codePage <= 1258)
        return "windows-" + std::to_string(codePage);
    return "CP" + std::to_string(codePage);
}

bool IsValidUtf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Eight ASCII bytes at a time: most card text is ASCII.
        while (bytes.size() - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes.data() + at, 8);
            if ((word & 0x8080808080808080ull) != 0)
                break;
            at += 8;
        }
        if (at >= bytes.size())
            break;
        const std::size_t length = ValidUtf8Length(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

} // namespace platform
