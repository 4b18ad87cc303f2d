#pragma once
// The folder the program's file dialogs start in, one choice per system.

#include <QString>

namespace windowkit {

// The user's home folder on Linux, where the system's root ("/") holds nothing of theirs;
// systemRoot (the system drive's root) on Windows, as the dialogs have always started there.
QString StartFolder(const QString& systemRoot);

} // namespace windowkit
