// A build without Qt's network module has no sync.
#include "app/sync_command.h"

#include <cstdio>

namespace app {

int RunSync(const store::ContactsFolder&, const SyncOptions&) {
    std::fputs("kinfolio: sync with an address book isn't available in this build\n", stderr);
    return 1;
}

} // namespace app
