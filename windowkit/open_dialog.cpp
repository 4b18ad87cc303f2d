/*
 * Prepares a file dialog that the caller owns and runs; nothing is shown here.
 */
#include "windowkit/open_dialog.h"

#include "windowkit/start_folder.h"

namespace windowkit {

void SetUpOpenDialog(QFileDialog& dialog, const QString& objectName, const QString& title,
                     QFileDialog::FileMode mode, const QString& systemRoot) {
    dialog.setObjectName(objectName);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(mode);
    dialog.setWindowTitle(title);
    // QFileDialog starts with the first filter selected, so card files must stay ahead of "All
    // Files".
    dialog.setNameFilters({QString::fromLatin1(kCardFilesFilter), "All Files (*)"});
    dialog.setSizeGripEnabled(true);
    // The folder choice is left to StartFolder, which may ignore systemRoot.
    dialog.setDirectory(StartFolder(systemRoot));
}

} // namespace windowkit
