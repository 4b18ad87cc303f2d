#pragma once
// Ejecting a volume as the desktop does: what is cached written out, the volume unmounted and
// its drive powered off where it can be, so that the iPod can be unplugged.

#include <memory>
#include <stdexcept>
#include <string>

namespace devices {

// Why a volume could not be ejected; what() is the whole message, naming the volume and, when
// the volume is in use, what holds it as far as the system says.
class EjectError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ejects volumes. The program's entry makes the system's and hands it to the eject action and
// the command line; tests hand in their own.
class Ejector {
public:
    virtual ~Ejector() = default;
    // Ejects the volume whose root folder is root (an absolute path of the system,
    // "/media/IPOD" or "E:\"), blocking the calling thread until it is done, which may take
    // minutes while a full cache is written out. Callable from any thread, none in particular.
    // Throws EjectError; when it throws before the unmount, the volume stays mounted.
    virtual void Eject(const std::string& root) = 0;
};

// The system's ejector, which calls EjectVolume.
std::unique_ptr<Ejector> MakeSystemEjector();

// The system's eject, as the Ejector's Eject says.
void EjectVolume(const std::string& root);

} // namespace devices
