// Contact names collated with the user's locale, as POSIX gives it.
#include "platform/filesystem.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <langinfo.h>
#include <locale.h>

namespace platform {

namespace {

// The collation of contact names, fixed at its first use from the user's environment.
class NameCollation {
public:
    NameCollation() {
        locale_ = ::newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
        if (locale_ == static_cast<locale_t>(0))
            locale_ = ::newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
#ifdef __GLIBC__
        // No collation rules (C, POSIX, C.UTF-8): the order is that of the code points.
        // (The item is glibc's and an enumerator, not a macro that #ifdef could see.)
        // The item is a 32-bit word handed back in a pointer: its upper half means nothing.
        codePointOrder_ = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(
                              ::nl_langinfo_l(_NL_COLLATE_NRULES, locale_))) == 0;
#endif
    }

    int Compare(const std::string& a, const std::string& b) const {
        // In a locale that orders by code point, ASCII names need no conversion.
        if (codePointOrder_ && IsAscii(a) && IsAscii(b)) {
            std::size_t n = std::min(a.size(), b.size());
            // These locales fold A-Z only: inline, without a call per letter.
            const auto fold = [](char c) { return static_cast<unsigned char>(LowerAscii(c)); };
            for (std::size_t i = 0; i < n; ++i) {
                int x = fold(a[i]);
                int y = fold(b[i]);
                if (x != y)
                    return x < y ? -1 : 1;
            }
            return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
        }
        std::wstring wa = Folded(a), wb = Folded(b);
        int result = ::wcscoll_l(wa.c_str(), wb.c_str(), locale_);
        return result < 0 ? -1 : result > 0 ? 1 : 0;
    }

    // Bytes that order as Compare does when compared as unsigned bytes, a key that is a
    // prefix of another coming first.
    bool CodePointOrder() const { return codePointOrder_; }

    // False when no key is known to order the name exactly as Compare does.
    bool Key(const std::string& name, std::string& key) const {
        key.clear();
        if (codePointOrder_ && IsAscii(name)) {
            key = name;
            for (char& c : key)
                c = LowerAscii(c);
            return true;
        }
        const std::wstring folded = Folded(name);
        if (codePointOrder_) {
            // UTF-8's way of writing code points keeps their order, and ASCII names as they are.
            key.reserve(folded.size() + 8);
            for (wchar_t c : folded)
                AppendUtf8(key, static_cast<std::uint32_t>(c));
            return true;
        }
        // Bytes that are no text in the locale stand in as low surrogates, which glibc's
        // wcsxfrm and wcscoll do not weigh alike.
        for (wchar_t c : folded)
            if (c >= 0xDC00 && c <= 0xDCFF)
                return false;
        std::wstring weights(folded.size() * 4 + 16, L'\0');
        std::size_t length = ::wcsxfrm_l(weights.data(), folded.c_str(), weights.size(), locale_);
        if (length >= weights.size()) {
            weights.assign(length + 1, L'\0');
            length = ::wcsxfrm_l(weights.data(), folded.c_str(), weights.size(), locale_);
        }
        key.reserve(length * 4);
        for (std::size_t i = 0; i < length; ++i) {
            // Weights compare as wcscmp compares them (signed); big-endian with the sign bit
            // flipped compares alike byte by byte.
            const auto w = static_cast<std::uint32_t>(weights[i]) ^ 0x80000000u;
            key.push_back(static_cast<char>(w >> 24));
            key.push_back(static_cast<char>(w >> 16));
            key.push_back(static_cast<char>(w >> 8));
            key.push_back(static_cast<char>(w));
        }
        return true;
    }

private:
    static bool IsAscii(const std::string& text) {
        for (char c : text)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        return true;
    }

    // Wide text in lower case; a byte that the encoding doesn't know stands for itself in
    // the low surrogates, so that every name has one text and the order stays total.
    std::wstring Folded(const std::string& text) const {
        std::wstring wide;
        wide.reserve(text.size());
        locale_t previous = ::uselocale(locale_);
        std::mbstate_t state{};
        const char* p = text.data();
        std::size_t left = text.size();
        while (left > 0) {
            wchar_t c = 0;
            std::size_t used = std::mbrtowc(&c, p, left, &state);
            if (used == static_cast<std::size_t>(-1) || used == static_cast<std::size_t>(-2) ||
                used == 0) {
                wide.push_back(static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(*p)));
                state = std::mbstate_t{};
                used = 1;
            } else {
                wide.push_back(static_cast<wchar_t>(::towlower_l(static_cast<wint_t>(c), locale_)));
            }
            p += used;
            left -= used;
        }
        ::uselocale(previous);
        return wide;
    }

    locale_t locale_;
    bool codePointOrder_ = false;
};

} // namespace

namespace {
const NameCollation& Collation() {
    static const NameCollation collation;
    return collation;
}
} // namespace

int CompareNames(const std::string& a, const std::string& b) {
    return Collation().Compare(a, b);
}

bool NameSortKey(const std::string& name, std::string& key) {
    return Collation().Key(name, key);
}

bool NameSortKeysAreExact() {
    return Collation().CodePointOrder();
}

} // namespace platform