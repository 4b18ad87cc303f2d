#include "sync/registrable_domain.h"

#include <QStringList>

#include <algorithm>
#include <array>

namespace contactsync::carddav {
namespace {

// Longer public second levels under country codes: the three-letter rule misses them.
constexpr std::array kPublicSecondLevels{"gouv", "govt", "school", "police", "parliament",
                                         "kiwi", "health", "nhs"};

// Shared hosting: one label in front belongs to one customer, not to the company.
constexpr std::array kSharedHosting{"github.io",       "gitlab.io",    "herokuapp.com",
                                    "appspot.com",     "blogspot.com", "azurewebsites.net",
                                    "cloudfront.net",  "amazonaws.com", "netlify.app",
                                    "vercel.app",      "pages.dev",    "workers.dev",
                                    "web.app",         "firebaseapp.com"};

bool IsLdhLabel(const QString& label) {
    if (label.isEmpty() || label.size() > 63 || label.startsWith('-') || label.endsWith('-'))
        return false;
    return std::all_of(label.begin(), label.end(), [](QChar c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

bool IsDigits(const QString& label) {
    return std::all_of(label.begin(), label.end(), [](QChar c) { return c.isDigit(); });
}

bool IsCountryCode(const QString& label) {
    return label.size() == 2 && !IsDigits(label) && !label.contains('-');
}

template <std::size_t N>
bool Listed(const std::array<const char*, N>& list, const QString& name) {
    return std::any_of(list.begin(), list.end(),
                       [&](const char* item) { return name == QLatin1String(item); });
}

// How many labels at the end of the name are its public suffix.
qsizetype SuffixLabels(const QStringList& labels) {
    const qsizetype n = labels.size();
    const QString lastTwo = labels[n - 2] + '.' + labels[n - 1];
    if (Listed(kSharedHosting, lastTwo))
        return 2;
    if (IsCountryCode(labels[n - 1]) &&
        (labels[n - 2].size() <= 3 || Listed(kPublicSecondLevels, labels[n - 2])))
        return 2;
    return 1;
}

} // namespace

QString RegistrableDomain(const QString& host) {
    // An IPv6 address, or anything but lower-case letters, digits, hyphens and dots.
    if (host.isEmpty() || host.size() > 253)
        return {};
    const QStringList labels = host.split('.');
    if (labels.size() < 2 ||
        !std::all_of(labels.begin(), labels.end(), [](const QString& l) { return IsLdhLabel(l); }))
        return {};
    // A last label of digits: an IPv4 address (no top-level domain is numeric).
    if (IsDigits(labels.back()))
        return {};
    const qsizetype suffix = SuffixLabels(labels);
    if (labels.size() <= suffix)
        return {};
    return labels.sliced(labels.size() - suffix - 1).join('.');
}

bool SameRegistrableDomain(const QString& a, const QString& b) {
    const QString domain = RegistrableDomain(a);
    return !domain.isEmpty() && domain == RegistrableDomain(b);
}

} // namespace contactsync::carddav
