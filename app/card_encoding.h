#pragma once
// The card encoding the user chose in the settings, applied before any card is listed: by
// start-up and by the command line.

namespace app {

// Makes the cards use the stored "CardEncoding" setting, or the system's encoding when none
// is stored. A name this system can't use leaves the system's encoding in use and raises
// store::StoreError naming the setting, its file and the name; errors of the settings store
// raise as they come. The caller says so once and goes on.
void UseStoredCardEncoding();

} // namespace app
