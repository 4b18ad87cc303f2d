#pragma once
// The Sync with Address Book window: the address book (a .vcf file, a folder of them or a
// CardDAV address with its user and password), what a sync would change, Sync with its
// progress and Cancel, and the closing summary. A sync's plan is made by Check and carried out
// by Sync; the questions before removing most synced cards and about cards sync did not write
// are alerts. Check and Sync run on a worker thread (windowkit::BackgroundTask) while the
// window goes on: its progress bar moves and Cancel ends the work, also a request waiting on a
// server.

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "store/contacts_folder.h"
#include "sync/sync_plan.h"
#include "sync/sync_session.h"
#include "windowkit/alerts.h"
#include "windowkit/background_task.h"
#include "windowkit/window_frame.h"

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class SyncWindow : public windowkit::ModalWindow {
    Q_OBJECT

public:
    // Syncs the cards of folder, which must outlive the window, through services (the
    // secret store, the HTTP transport). Its questions and errors go to prompter.
    SyncWindow(alerts::Prompter& prompter, const contactsync::SyncServices& services,
               const store::ContactsFolder& folder, QWidget* owner = nullptr);
    ~SyncWindow() override;

    // Creates the window, runs it modally and destroys it; true when the sync changed the
    // iPod's cards.
    static bool Run(alerts::Prompter& prompter, const contactsync::SyncServices& services,
                    const store::ContactsFolder& folder, QWidget* owner);

    // The controls' handlers, each entered through alerts::Guard: browseClicked serves
    // BrowseButton, checkClicked CheckButton, syncClicked SyncButton, cancelClicked
    // CancelButton, closeClicked CloseButton; sourceEdited SourceEdit and the account fields.
    void browseClicked();
    void checkClicked();
    void syncClicked();
    void cancelClicked();
    void closeClicked();
    void sourceEdited();

    bool Changed() const { return changed_; }

    // Tells watch of the progress after each step of a check or a sync, the work waiting for
    // it (a test presses Cancel through it); an empty one tells nobody.
    using ProgressWatch = std::function<void(SyncWindow& window, std::size_t done, std::size_t total)>;
    void WatchProgress(ProgressWatch watch);

private:
    void BuildControls();
    // Opens the source and plans the sync on the worker; throws the source's and the store's
    // errors. What the asker was warned of goes to warnings.
    contactsync::SyncPlan Plan(const QString& source, std::string& warnings);
    void SetRunning(bool running);
    void ShowProgress(std::size_t done, std::size_t total);
    void ShowText(const std::string& text);

    alerts::Prompter& prompter_;
    contactsync::SyncServices services_;
    const store::ContactsFolder& folder_;
    windowkit::BackgroundTask task_;
    QLineEdit* source_;
    QLineEdit* user_;
    QLineEdit* password_;
    QPlainTextEdit* summary_;
    QProgressBar* progress_;
    QPushButton* browse_;
    QPushButton* check_;
    QPushButton* sync_;
    QPushButton* cancel_;
    QPushButton* close_;
    std::optional<contactsync::SyncPlan> plan_;
    bool changed_ = false;
};
