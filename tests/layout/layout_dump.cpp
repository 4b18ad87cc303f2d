// The windows as laid out on this system with the program's fonts: each window's size and the
// rectangle of each of its controls (the layouts' named widgets), one line each. The Linux
// build and kinfolio.exe's build under Wine compare theirs with the same reference,
// windows.layout, so that a window is the same size with its controls in the same places on
// both.
//
//   layout_dump               print the layout
//   layout_dump REFERENCE     compare with the reference; exit 1 and say where they differ

#include <QApplication>
#include <QFile>
#include <QLayout>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <string>

#include "app/main_window.h"
#include "appearance/appearance.h"
#include "devices/eject.h"
#include "devices/volume_watch.h"
#include "platform/filesystem.h"
#include "store/contacts_folder.h"
#include "tests/support/system_files.h"
#include "windowkit/alerts.h"
#include "windowkit/shell.h"
#include "windows/about_window.h"
#include "windows/add_contact_window.h"
#include "windows/no_ipod_window.h"
#include "windows/sync_window.h"
#include "windows/view_contact_window.h"

namespace {

QString Rectangle(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window's own size and its named controls in the order the layout makes them; Qt's own
// inner parts (named "qt_...") are the style's and left out.
QString Layout(const char* name, QWidget& window) {
    window.ensurePolished();
    QString text = QStringLiteral("%1 %2x%3\n")
                       .arg(QLatin1String(name))
                       .arg(window.width())
                       .arg(window.height());
    for (QWidget* control : window.findChildren<QWidget*>()) {
        const QString object = control->objectName();
        if (object.isEmpty() || object.startsWith(QLatin1String("qt_")))
            continue;
        text += QStringLiteral("  %1 %2\n")
                    .arg(object,
                         Rectangle(QRect(control->mapTo(&window, QPoint(0, 0)), control->size())));
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    appearance::RegisterFonts();

    // Nothing is asked and no link opened: the windows are only laid out.
    alerts::Prompter prompter;
    windowkit::DesktopShell shell;
    appearance::SchemeChoice scheme;
    const std::unique_ptr<devices::VolumeWatcher> volumes = devices::MakeSystemVolumeWatcher();
    const std::unique_ptr<devices::Ejector> ejector = devices::MakeSystemEjector();
    QString layout;
    {
        MainWindow main(WindowServices{prompter, shell, scheme, *volumes, *ejector, {}, {}});
        layout += Layout("MainWindow", main);
    }
    {
        // Only laid out: nothing is written to the folder.
        platform::FileSystem& files = SystemFiles();
        const store::ContactsFolder folder(files, files.SystemRoot());
        AddContactWindow add(prompter, scheme, folder);
        layout += Layout("AddContactWindow", add);
    }
    {
        ViewContactWindow view(prompter, scheme);
        layout += Layout("ViewContactWindow", view);
    }
    {
        NoIpodWindow noIpod(prompter, scheme);
        layout += Layout("NoIpodWindow", noIpod);
    }
    {
        AboutWindow about(prompter, shell);
        layout += Layout("AboutWindow", about);
    }
    {
        // Laid out by a layout manager: sized and placed as showing it does.
        platform::FileSystem& files = SystemFiles();
        const store::ContactsFolder folder(files, files.SystemRoot());
        SyncWindow sync(prompter, {}, folder);
        sync.adjustSize();
        sync.layout()->activate();
        layout += Layout("SyncWindow", sync);
    }

    if (argc < 2) {
        std::fputs(layout.toUtf8().constData(), stdout);
        return 0;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "layout_dump: %s: %s\n", argv[1],
                     file.errorString().toLocal8Bit().constData());
        return 1;
    }
    const QStringList expected =
        QString::fromUtf8(file.readAll()).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
    const QStringList found = layout.split(QLatin1Char('\n'));
    int differences = 0;
    for (qsizetype i = 0; i < std::max(expected.size(), found.size()); ++i) {
        const QString want = i < expected.size() ? expected[i] : QString();
        const QString have = i < found.size() ? found[i] : QString();
        if (want != have) {
            std::fprintf(stderr, "line %lld: expected \"%s\", found \"%s\"\n",
                         static_cast<long long>(i + 1), want.toUtf8().constData(),
                         have.toUtf8().constData());
            ++differences;
        }
    }
    if (differences != 0)
        std::fprintf(stderr, "%d lines differ from %s\n", differences, argv[1]);
    return differences == 0 ? 0 : 1;
}
