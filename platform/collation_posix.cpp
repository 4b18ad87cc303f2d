// Contact names collated with the user's locale, as POSIX gives it.
#include "platform/filesystem.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdint>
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
#ifdef _NL_COLLATE_NRULES
        // No collation rules (C, POSIX, C.UTF-8): the order is that of the code points.
        codePointOrder_ =
            reinterpret_cast<std::intptr_t>(::nl_langinfo_l(_NL_COLLATE_NRULES, locale_)) == 0;
#endif
    }

    int Compare(const std::string& a, const std::string& b) const {
        // In a locale that orders by code point, ASCII names need no conversion.
        if (codePointOrder_ && IsAscii(a) && IsAscii(b)) {
            std::size_t n = std::min(a.size(), b.size());
            for (std::size_t i = 0; i < n; ++i) {
                int x = std::tolower(static_cast<unsigned char>(a[i]));
                int y = std::tolower(static_cast<unsigned char>(b[i]));
                if (x != y)
                    return x < y ? -1 : 1;
            }
            return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
        }
        std::wstring wa = Folded(a), wb = Folded(b);
        int result = ::wcscoll_l(wa.c_str(), wb.c_str(), locale_);
        return result < 0 ? -1 : result > 0 ? 1 : 0;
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

int CompareNames(const std::string& a, const std::string& b) {
    static const NameCollation collation;
    return collation.Compare(a, b);
}

} // namespace platform
