#pragma once
// The Sync with Address Book window: the address book (a .vcf file, a folder of them or a
// CardDAV address with its user and password), what a sync would change, Sync with its
// progress and Cancel, and the closing summary. A sync's plan is made by Check and carried out
// by Sync; the questions before removing most synced cards and about cards sync did not write
// are alerts.

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "store/contacts_folder.h"
#include "sync/sync_plan.h"
#include "windowkit/alerts.h"
#include "windowkit/window_frame.h"

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class SyncWindow : public windowkit::ModalWindow {
    Q_OBJECT

public:
    // Syncs the cards of folder, which must outlive the window.
    // Its questions and errors go to prompter.
    SyncWindow(alerts::Prompter& prompter, const store::ContactsFolder& folder,
               QWidget* owner = nullptr);
    ~SyncWindow() override;

    // Creates the window, runs it modally and destroys it; true when the sync changed the
    // iPod's cards.
    static bool Run(alerts::Prompter& prompter, const store::ContactsFolder& folder,
                    QWidget* owner);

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

    // Tells watch of the progress after each step of a check or a sync (a test presses Cancel
    // through it); an empty one tells nobody.
    using ProgressWatch = std::function<void(SyncWindow& window, std::size_t done, std::size_t total)>;
    void WatchProgress(ProgressWatch watch) { progressWatch_ = std::move(watch); }

private:
    void BuildControls();
    // Opens the source and plans the sync; throws the source's and the store's errors.
    contactsync::SyncPlan Plan(const QString& source);
    // Keeps the window's events turning during long work; false when Cancel was pressed.
    bool Progress(std::size_t done, std::size_t total);
    void SetRunning(bool running);
    void ShowText(const std::string& text);

    alerts::Prompter& prompter_;
    const store::ContactsFolder& folder_;
    ProgressWatch progressWatch_;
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
    bool cancelRequested_ = false;
    bool changed_ = false;
};
