// Kinfolio: adds and organises the contacts of an iPod mounted as a disk.

#include <QApplication>
#include <QIcon>
#include <exception>
#include <stdexcept>

#include "app/TForm1.h"
#include "app/alerts.h"
#include "appearance/appearance.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // The title of the task-bar button; no display name is set, so that Qt adds nothing to
    // the windows' captions.
    QApplication::setApplicationName("Kinfolio");
    QApplication::setApplicationVersion(KINFOLIO_VERSION);
    QApplication::setOrganizationName("Quillmere Software");
    QGuiApplication::setDesktopFileName("kinfolio");
    QApplication::setWindowIcon(QIcon(":/pictures/Icon.png"));

    // An error escaping start-up is shown, and the program still ends with exit code 0.
    alerts::Guard([] {
        appearance::RegisterFonts();
        std::unique_ptr<TForm1> window(new TForm1);
        Form1 = window.get();
        window->show();
        QApplication::exec();
    });
    return 0;
}
