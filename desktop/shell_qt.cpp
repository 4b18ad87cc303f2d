// Shell requests through Qt, which hands them to the desktop's registered handlers.

#include "desktop/desktop.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

namespace desktop {

void ShellOpen(const std::string& target) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(target)));
}

} // namespace desktop
