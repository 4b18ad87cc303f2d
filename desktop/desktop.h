#pragma once
// Desktop services of the operating system used by the windows: system sounds and the shell
// (the program's settings are in desktop/settings.h). Standard C++ types only.

#include <string>

namespace desktop {

// Starts the system sound of an event alias ("SystemExclamation") and returns at once.
// No sound device or no sound for the event: nothing happens.
void PlaySystemSound(const std::string& alias);

// Asks the shell to open a document or address ("https://...", "mailto:..."); the result
// is not reported.
void ShellOpen(const std::string& target);

} // namespace desktop
