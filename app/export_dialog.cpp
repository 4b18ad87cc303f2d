#include "app/export_dialog.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include "windowkit/open_dialog.h"
#include "windowkit/start_folder.h"

namespace {

// The mode's write bits. WriteUser is left out: Qt fills it in from what this user may do.
constexpr QFileDevice::Permissions kAnyWrite =
    QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

// Read-only in the sense of the read-only attribute: no one may write it, not even an
// administrator who could.
bool WriteProtected(const QFileInfo& info) {
    return !info.isWritable() || (info.permissions() & kAnyWrite) == 0;
}

// "<path>\n<why>\n<what to do>", the form of every refusal of a place to save in.
QString Refusal(const QString& shown, const char* why, const char* advice) {
    return QString("%1\n%2\n%3").arg(shown, QString::fromLatin1(why), QString::fromLatin1(advice));
}

} // namespace

ExportSaveDialog::ExportSaveDialog(QWidget* owner, const QString& systemRoot,
                                   const QString& fileName)
    : QFileDialog(owner) {
    setObjectName("SaveDialog1");
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setWindowTitle("Export Contact");
    setNameFilter(QString::fromLatin1(windowkit::kCardFilesFilter));
    setDefaultSuffix(QString());
    setSizeGripEnabled(true);
    setDirectory(windowkit::StartFolder(systemRoot));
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
            return Refusal(shown, "This is not a file.", "Try again with a different file name.");
        if (WriteProtected(target))
            return Refusal(shown, "This file is set to read-only.",
                           "Try again with a different file name.");
        return QString();
    }
    const QFileInfo folder(target.absolutePath());
    const QString folderShown = QDir::toNativeSeparators(folder.absoluteFilePath());
    if (!folder.isDir())
        return Refusal(folderShown, "The folder doesn't exist.", "Check the path and try again.");
    if (WriteProtected(folder))
        return Refusal(folderShown, "You don't have permission to save in this location.",
                       "Choose another folder.");
    return QString();
}
