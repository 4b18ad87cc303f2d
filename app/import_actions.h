#pragma once
// Import and back-up from the main window: .vcf files (or folders of them) dropped on the
// window, and the contact list's context menu with "Import Contacts…" and "Export All
// Contacts…". Owned by the main window; changes nothing of its layout.

#include <QObject>
#include <QStringList>
#include <cstddef>
#include <functional>
#include <memory>

#include "store/contacts_folder.h"
#include "app/window_services.h"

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
    // Questions go to prompter; progress, if given, is told of the progress window after
    // each card written.
    ImportActions(QWidget& window, QListWidget& list,
                  std::function<const store::ContactsFolder&()> folder,
                  std::function<void()> refresh, std::function<bool()> hasCards,
                  alerts::Prompter& prompter, ImportProgressObserver progress);

    // The handlers, each entered through alerts::Guard: importClicked serves the menu's
    // "Import Contacts…" (ImportContacts), exportAllClicked "Export All Contacts…"
    // (ExportAllContacts); filesDropped a drop of files on the window.
    void importClicked();
    void exportAllClicked();
    void filesDropped(const QStringList& paths);

    // Imports the .vcf files and folders: one question about the people already on the iPod,
    // a progress window when it takes a while, then the summary. The files are read and the
    // cards written on a worker thread while the windows go on.
    void Import(const QStringList& paths);

    // The list's context menu (object name "ListMenu").
    QMenu& ContextMenu() const { return *menu_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Marks an import or a back-up under way until the handle goes; aborts (silently) while
    // another is.
    std::shared_ptr<void> Busy();

    QWidget& window_;
    QListWidget& list_;
    std::function<const store::ContactsFolder&()> folder_;
    std::function<void()> refresh_;
    std::function<bool()> hasCards_;
    alerts::Prompter& prompter_;
    ImportProgressObserver progress_;
    QMenu* menu_;
    bool busy_ = false;
};
