#include "app/export_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace {

// The mode's write bits. WriteUser is left out: Qt fills it in from what this user may do.
constexpr QFileDevice::Permissions kAnyWrite =
    QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

// Read-only in the sense of the read-only attribute: no one may write it, not even an
// administrator who could.
bool WriteProtected(const QFileInfo& info) {
    return !info.isWritable() || (info.permissions() & kAnyWrite) == 0;
}

} // namespace

ExportSaveDialog::ExportSaveDialog(QWidget* owner, const QString& folder, const QString& fileName)
    : QFileDialog(owner) {
    setObjectName("SaveDialog1");
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowTitle("Export Contact");
    setNameFilter("Contact Card (vCard) Files (*.vcf)");
    setDefaultSuffix(QString());
    setSizeGripEnabled(true);
    setDirectory(folder);
    selectFile(fileName);
}

void ExportSaveDialog::accept() {
    const QStringList files = selectedFiles();
    if (!files.isEmpty() && !QFileInfo(files.first()).isDir()) {
        const QString refusal = SaveTargetRefusal(files.first());
        if (!refusal.isEmpty()) {
            QMessageBox::warning(this, windowTitle(), refusal);
            return;
        }
    }
    // Asks before replacing an existing file, or opens a folder that was typed.
    QFileDialog::accept();
}

QString SaveTargetRefusal(const QString& path) {
    const QFileInfo target(path);
    const QString shown = QDir::toNativeSeparators(target.absoluteFilePath());
    if (target.exists()) {
        if (!target.isFile())
            return QString("%1\nThis is not a file.\nTry again with a different file name.")
                .arg(shown);
        if (WriteProtected(target))
            return QString("%1\nThis file is set to read-only.\n"
                           "Try again with a different file name.")
                .arg(shown);
        return QString();
    }
    const QFileInfo folder(target.absolutePath());
    const QString folderShown = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.isDir())
        return QString("%1\nThe folder doesn't exist.\nCheck the path and try again.")
            .arg(folderShown);
    if (WriteProtected(folder))
        return QString("%1\nYou don't have permission to save in this location.\n"
                       "Choose another folder.")
            .arg(folderShown);
    return QString();
}
