#pragma once
// The back-up of every card of the contacts folder into one file. Standard C++ only.

#include <cstddef>
#include <string>

#include "store/contacts_folder.h"

namespace store {

// Writes every card of the contacts folder, bytes as they are, in list order, into one file
// at destination (an absolute path of the system), through a temporary file and a rename. A
// card that doesn't end in a line break is followed by CR LF, so the next one starts on its
// own line. A destination in the contacts folder is refused: there it would be one more
// contact. Throws StoreError naming the file; returns the number of cards written.
std::size_t ExportAllCards(const ContactsFolder& folder, const std::string& destination);

} // namespace store
