// The windows of Kinfolio (see windows_part.h): the application object, the main window and
// everything it opens.

#include "app/windows_part.h"

#include <QApplication>
#include <QIcon>
#include <memory>

#include "app/desktop_passwords.h"
#include "app/startup.h"
#include "appearance/appearance.h"
#include "devices/eject.h"
#include "devices/volume_watch.h"
#include "platform/filesystem.h"
#include "windowkit/alerts.h"
#include "windowkit/shell.h"

extern "C" int KinfolioWindows(int argc, char** argv) {
    // The font configuration is read while the application object connects to the display.
    appearance::BeginRegisteringFonts();
    QApplication application(argc, argv);
    // The title of the task-bar button. No display name is set: Qt would add it to every
    // window's caption.
    QApplication::setApplicationName("Kinfolio");
    QApplication::setApplicationVersion(KINFOLIO_VERSION);
    QApplication::setOrganizationName("Quillmere Software");
    // The desktop entry's name (the AppStream id): Wayland desktops find the icon through it.
    QGuiApplication::setDesktopFileName("com.quillmere.Kinfolio");
    QApplication::setWindowIcon(appearance::ProgramIcon());
    // What the windows ask of the outside world: the user, through real dialogs, the desktop's
    // shell, its secret store, the system's HTTP and the system's volumes.
    alerts::Prompter prompter;
    windowkit::DesktopShell shell;
    appearance::SchemeChoice scheme;
    const std::unique_ptr<platform::FileSystem> files = platform::MakeSystemFileSystem();
    app::DesktopPasswords passwords;
    const contactsync::SyncServices sync{&passwords, contactsync::carddav::CreateHttpTransport};
    const std::unique_ptr<devices::VolumeWatcher> volumes = devices::MakeSystemVolumeWatcher();
    const std::unique_ptr<devices::Ejector> ejector = devices::MakeSystemEjector();
    return RunMainWindow(WindowServices{prompter, shell, scheme, *volumes, *ejector, {}, sync},
                         DefaultStartupHooks(prompter, scheme, *files, *volumes));
}
