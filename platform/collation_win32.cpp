// The order of contact names on Windows: the user's locale, letter case ignored.
#include "platform/filesystem.h"

#include <windows.h>

#include <algorithm>
#include <cctype>

namespace platform {

int CompareNames(const std::string& a, const std::string& b) {
    const int result =
        CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()),
                       b.data(), static_cast<int>(b.size()));
    if (result == CSTR_LESS_THAN)
        return -1;
    if (result == CSTR_GREATER_THAN)
        return 1;
    if (result == CSTR_EQUAL)
        return 0;
    // The call failed: bytes of the case-folded text, so the order stays total.
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

// LCMapStringA's sort keys compare byte by byte as CompareStringA compares the texts, with
// the same locale and flags.
bool NameSortKey(const std::string& name, std::string& key) {
    if (name.empty()) {
        key.clear();
        return true;
    }
    const int length = static_cast<int>(name.size());
    const int size = LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE,
                                  name.data(), length, nullptr, 0);
    if (size <= 0)
        return false;
    key.assign(static_cast<std::size_t>(size), '\0');
    return LCMapStringA(LOCALE_USER_DEFAULT, LCMAP_SORTKEY | NORM_IGNORECASE, name.data(),
                        length, key.data(), size) == size;
}

// The listing checks the keys' order with CompareNames: a failed comparison above falls
// back to bytes, which the keys don't know of.
bool NameSortKeysAreExact() {
    return false;
}

} // namespace platform
