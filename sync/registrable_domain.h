#pragma once
// Whether two host names belong to one registrant: the rule by which the CardDAV client lets
// the password follow a server to a host of its own that it names (iCloud's contacts.icloud.com
// naming p42-contacts.icloud.com for the address books).
//
// Kept by hand, and conservative: Qt 6 has no public API for the public suffix list
// (QUrl::topLevelDomain went in Qt 6; qIsEffectiveTLD is private), Debian's publicsuffix file
// would be one more run-time dependency and Windows has none. Where the rule is unsure it says
// "another registrant", which only means the user names the other host themselves.

#include <QString>

namespace contactsync::carddav {

// The registrable domain of a host name as QUrl gives it (lower case; ACE for international
// names): the label in front of its public suffix, and that suffix. The public suffix is the
// last label, or the last two where the last is a two-letter country code and the one in front
// of it has three letters or fewer or is a known word for a public second level (co.uk,
// com.au, ne.jp, gouv.fr), or one of a few shared-hosting suffixes (github.io,
// herokuapp.com). Empty for an IP address, a name of one label (localhost), a public suffix
// itself, or anything that is no DNS name.
QString RegistrableDomain(const QString& host);

// Both host names have one registrable domain (not empty).
bool SameRegistrableDomain(const QString& a, const QString& b);

} // namespace contactsync::carddav
