// Shell requests on Windows: the handler registered for the address's kind opens it.

#include "desktop/desktop.h"

#include <windows.h>

#include <shellapi.h>

namespace desktop {

void ShellOpen(const std::string& target) {
    (void)ShellExecuteA(nullptr, "open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

} // namespace desktop
