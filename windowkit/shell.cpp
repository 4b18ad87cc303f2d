/*
 * Passes a link's target on to the desktop layer unchanged.
 */
#include "windowkit/shell.h"

#include "desktop/desktop.h"

namespace windowkit {

void DesktopShell::Open(const std::string& target) {
    desktop::ShellOpen(target);
}

} // namespace windowkit
