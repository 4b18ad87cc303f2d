// Kinfolio: adds and organises the contacts of an iPod mounted as a disk.

#include <QApplication>
#include <QIcon>

#include "app/startup.h"

int main(int argc, char** argv) {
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
