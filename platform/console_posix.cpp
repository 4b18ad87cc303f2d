// A POSIX program's output goes wherever its starter pointed it.
#include "platform/console.h"

#include <unistd.h>

namespace platform {

void UseStartingConsole() {}

bool InputIsTerminal() {
    return ::isatty(STDIN_FILENO) == 1;
}

} // namespace platform
