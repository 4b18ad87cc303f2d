/*
 * Ignores the given root and answers with Qt's home path.
 */
#include "windowkit/start_folder.h"

#include <QDir>

namespace windowkit {

QString StartFolder(const QString&) {
    return QDir::homePath();
}

} // namespace windowkit
