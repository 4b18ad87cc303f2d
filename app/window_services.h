#pragma once
// What the main window and the windows it opens ask of the outside world: the prompter that
// asks the user and tells them of errors, the shell that opens links, the scheme they show,
// whoever watches an import's progress, the devices (the watch of the mounted volumes and the
// eject), and the sync's secret store and HTTP transport. The program's entry makes them and
// hands them down; tests make their own.

#include <cstddef>
#include <functional>

#include "sync/sync_session.h"

class QProgressDialog;

namespace appearance {
struct SchemeChoice;
}
namespace alerts {
class Prompter;
}
namespace windowkit {
class Shell;
}
namespace devices {
class VolumeWatcher;
class Ejector;
}

// Told of the import's progress window after each card written.
using ImportProgressObserver =
    std::function<void(QProgressDialog& progress, std::size_t done, std::size_t total)>;

struct WindowServices {
    alerts::Prompter& prompter;
    windowkit::Shell& shell;
    appearance::SchemeChoice& scheme;
    // Watches the mounted volumes for the main window's iPod.
    devices::VolumeWatcher& volumes;
    // "Eject iPod".
    devices::Ejector& ejector;
    // Nobody watches in the program itself: empty.
    ImportProgressObserver importProgress;
    // What the Sync window syncs through: the desktop's secret store and the system's HTTP in
    // the program, a test's own store and the system's HTTP in tests.
    contactsync::SyncServices sync;
};
