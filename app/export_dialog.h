#pragma once
// The save dialog of export: Qt's own widget dialog, so that it looks and behaves the same on
// every desktop. It refuses a read-only file or a write-protected folder with its own message
// before anything is written.

#include <QFileDialog>
#include <QString>

class ExportSaveDialog : public QFileDialog {
    Q_OBJECT

public:
    // Offers fileName in the system's start folder for systemRoot (windowkit::StartFolder),
    // with the one vCard file type and no default extension.
    ExportSaveDialog(QWidget* owner, const QString& systemRoot, const QString& fileName);

public Q_SLOTS:
    void accept() override;
};

// Why the dialog refuses a path as the export's target; empty text when it accepts it.
QString SaveTargetRefusal(const QString& path);
