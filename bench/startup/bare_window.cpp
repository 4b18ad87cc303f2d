// The least a Qt window can do to show the contact names, for the start-up comparison under
// Wine (wine-startup): a bare frameless 257 x 497 window titled "Bare window" with a list of the
// names of E:\Contacts\*.vcf, sorted with letter case folded, added at once to a list of uniform
// entry heights, centred on the screen.

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QScreen>
#include <QStringList>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QStringList names = QDir(QStringLiteral("E:/Contacts"))
                            .entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (QString& name : names)
        name.chop(4);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(257, 497);
    auto* list = new QListWidget(&window);
    list->setGeometry(67, 90, 125, 95);
    list->setUniformItemSizes(true);
    list->addItems(names);
    window.move(QApplication::primaryScreen()->geometry().center() - window.rect().center());
    window.show();
    return QApplication::exec();
}
