#pragma once
// The card encoding the user chose in the settings, applied before any card is listed: by
// start-up and by the command line.

#include <string>

namespace app {

// The stored "CardEncoding" setting when this system can use it, empty (the system's
// encoding) when none is stored. A name this system can't use raises store::StoreError
// naming the setting, its file and the name; errors of the settings store raise as they
// come. The caller says so once and goes on with the system's encoding.
std::string StoredCardEncoding();

} // namespace app
