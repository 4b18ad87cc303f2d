// A POSIX program's output goes wherever its starter pointed it.
#include "platform/console.h"

namespace platform {

void UseStartingConsole() {}

} // namespace platform
