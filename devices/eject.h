#pragma once
// Ejecting a volume as the desktop does: what is cached written out, the volume unmounted and
// its drive powered off where it can be, so that the iPod can be unplugged.

#include <stdexcept>
#include <string>

namespace devices {

// Why a volume could not be ejected; what() is the whole message, naming the volume and, when
// the volume is in use, what holds it as far as the system says.
class EjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ejects the volume whose root folder is root (an absolute path of the system, "/media/IPOD"
// or "E:\"). Throws EjectError; when it throws before the unmount, the volume stays mounted.
void EjectVolume(const std::string& root);

} // namespace devices
