#pragma once
// The file dialog that opens address books: the program's own dialog (the same on every
// system, so that tests can answer it through the prompter), card files first.

#include <QFileDialog>
#include <QString>

namespace windowkit {

// The filter of the card files, as every file dialog of the program names them.
inline constexpr const char* kCardFilesFilter = "Contact Card (vCard) Files (*.vcf)";

// Sets the dialog up to open one (ExistingFile) or several (ExistingFiles) existing files,
// showing card files or all files, starting in the system's start folder (StartFolder) for
// systemRoot.
void SetUpOpenDialog(QFileDialog& dialog, const QString& objectName, const QString& title,
                     QFileDialog::FileMode mode, const QString& systemRoot);

} // namespace windowkit
