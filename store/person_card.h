#pragma once
// The card file an import writes for one person of another program's card: the writer's
// lines of the eleven fields, then the lines of what else the iPod shows, in the card
// encoding.

#include <cstddef>
#include <string>

#include "store/store.h"

namespace store::internal {

// One person's card file and the fields it was made from.
struct CardOfPerson {
    std::string bytes;
    ContactCard fields;
    std::size_t leftOut = 0;
};

// What an import does with a card of a file: its person, or why it can't be written.
// uid, when given, receives the card's UID. Throws EncodingRefusal for text the card
// encoding can't hold and StoreError (naming no file) for a card that can't be read. The
// text is let go before the card file is built: both can be as large as a long note.
CardOfPerson PersonOf(std::string text, const std::string& encoding,
                      std::string* uid = nullptr);

} // namespace store::internal
