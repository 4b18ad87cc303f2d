// System sounds on Windows: the sound the user set for the event alias.

#include "desktop/desktop.h"

#include <windows.h>

#include <mmsystem.h>

namespace desktop {

void PlaySystemSound(const std::string& alias) {
    // Asynchronous, and silent (not the default beep) when the event has no sound; no
    // sound device is no error of the caller's.
    (void)PlaySoundA(alias.c_str(), nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT);
}

} // namespace desktop
