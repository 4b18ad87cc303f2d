// The system's ejector: the eject of the system (eject_*.cpp).

#include "devices/eject.h"

namespace devices {

namespace {

class SystemEjector final : public Ejector {
public:
    void Eject(const std::string& root) override { EjectVolume(root); }
};

} // namespace

std::unique_ptr<Ejector> MakeSystemEjector() {
    return std::make_unique<SystemEjector>();
}

} // namespace devices
