#pragma once
// Import and back-up from the main window: .vcf files (or folders of them) dropped on the
// window, and the contact list's context menu with "Import Contacts…" and "Export All
// Contacts…". Owned by the main window; changes nothing of its layout.

#include <QObject>
#include <QStringList>
#include <cstddef>
#include <functional>

#include "store/contacts_folder.h"

class QListWidget;
class QMenu;
class QProgressDialog;
class QWidget;

class ImportActions : public QObject {
    Q_OBJECT

public:
    // Takes drops on window and offers the menu on list. folder gives the contacts folder in
    // use (it throws store::StoreError while there is none); refresh fills the list again
    // after an import or a back-up; hasCards tells whether the list shows any contact.
    ImportActions(QWidget& window, QListWidget& list,
                  std::function<const store::ContactsFolder&()> folder,
                  std::function<void()> refresh, std::function<bool()> hasCards);

    // The handlers, each entered through alerts::Guard: importClicked serves the menu's
    // "Import Contacts…" (ImportContacts), exportAllClicked "Export All Contacts…"
    // (ExportAllContacts); filesDropped a drop of files on the window.
    void importClicked();
    void exportAllClicked();
    void filesDropped(const QStringList& paths);

    // Imports the .vcf files and folders: one question about the people already on the iPod,
    // a progress window when it takes a while, then the summary.
    void Import(const QStringList& paths);

    // The list's context menu (object name "ListMenu").
    QMenu& ContextMenu() const { return *menu_; }

    // Told of the progress window after each card written; tests cancel through it.
    static std::function<void(QProgressDialog& progress, std::size_t done, std::size_t total)>
        ProgressSeen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
    QListWidget& list_;
    std::function<const store::ContactsFolder&()> folder_;
    std::function<void()> refresh_;
    std::function<bool()> hasCards_;
    QMenu* menu_;
};
