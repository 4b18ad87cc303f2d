#pragma once
// Finding the address book from what the user gave: the address book's own URL, or the
// server's address, from which /.well-known/carddav (RFC 6764), the current user's principal
// (RFC 5397) and its address-book home set (RFC 6352) lead to the address books.

#include "sync/carddav_http.h"

#include <QUrl>

#include <string>

namespace contactsync::carddav {

// The address book's URL. wanted: a display name or last path segment among several, or
// empty. Throws SourceError (no address book, none by that name) or SourceCancelled (the
// chooser declined).
QUrl FindAddressBook(HttpClient& http, const QUrl& start, const std::string& wanted,
                     const ChooseAddressBook& choose);

} // namespace contactsync::carddav
