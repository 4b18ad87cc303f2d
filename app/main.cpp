// Kinfolio: adds and organises the contacts of an iPod mounted as a disk.

#include <QApplication>
#include <QIcon>

#include "app/command_line.h"
#include "app/startup.h"
#include "appearance/appearance.h"

int main(int argc, char** argv) {
    // The command line's options need no display: no window system is touched for them.
    if (app::WantsCommandLine(argc, argv))
        return app::RunCommandLine(argc, argv);

    // The font configuration is read while the application object connects to the display.
    appearance::BeginRegisteringFonts();
    QApplication application(argc, argv);
    // The title of the task-bar button. No display name is set: Qt would add it to every
    // window's caption.
    QApplication::setApplicationName("Kinfolio");
    QApplication::setApplicationVersion(KINFOLIO_VERSION);
    QApplication::setOrganizationName("Quillmere Software");
    QGuiApplication::setDesktopFileName("kinfolio");
    QApplication::setWindowIcon(QIcon(":/pictures/Icon.png"));
    return RunMainWindow();
}
