// The reader of the sync's state file, which comes from the iPod: any bytes are either
// refused with SyncStateError or read as a state that writes back to text reading as the
// same state.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "sync/sync_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    contactsync::SyncState state;
    try {
        state = contactsync::StateFromText(text);
    } catch (const contactsync::SyncStateError&) {
        return 0;
    }
    if (!(contactsync::StateFromText(contactsync::StateToText(state)) == state))
        std::abort();
    return 0;
}
