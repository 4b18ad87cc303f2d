/*
 * Hands the caller's root back unchanged, even when it is empty.
 */
#include "windowkit/start_folder.h"

namespace windowkit {

QString StartFolder(const QString& systemRoot) {
    return systemRoot;
}

} // namespace windowkit
