/*
 * Plans a sync and carries it out in two separate clicks, joined by plan_. Check has the worker
 * read the source and stores the plan; Sync asks its questions, takes the plan out and has the
 * worker run it. SetRunning derives from plan_ whether Sync can be pressed, so it has to follow
 * every change of plan_. Editing the source or the account drops the plan, and scope guards bring
 * the controls back however the work ends.
 */
#include "windows/sync_window.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <optional>
#include <QShortcut>
#include <stdexcept>
#include <utility>

#include "platform/arguments.h"
#include "store/store.h"
#include "sync/source.h"
#include "sync/sync_report.h"
#include "sync/sync_run.h"
#include "windowkit/alerts.h"
#include "windowkit/modal.h"
#include "windowkit/open_dialog.h"
#include "windowkit/text.h"
#include "windows/window_sync_asker.h"


namespace {

// The owner deletes the button; the object name lets findChild reach it.
QPushButton* MakeButton(const char* text, const char* name, QWidget* owner) {
    auto* button = new QPushButton(text, owner);
    button->setObjectName(name);
    return button;
}

QLineEdit* MakeEdit(const char* name, QWidget* owner) {
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(name);
    return edit;
}

} // namespace

// The control pointers hold nothing until BuildControls has run, so the connections, SetRunning
// and the focus come after it.
SyncWindow::SyncWindow(alerts::Prompter& prompter, const contactsync::SyncServices& services,
                       const store::ContactsFolder& folder, QWidget* owner)
    : windowkit::ModalWindow(owner),
      prompter_(prompter),
      services_(services),
      folder_(folder),
      task_([this](std::size_t done, std::size_t total) { ShowProgress(done, total); }) {
    setObjectName("SyncWindow");
    setWindowTitle(WindowSyncAsker::kCaption);
    BuildControls();
    windowkit::SetUpModalWindow(*this, windowkit::ButtonFace());
    // Wraps a handler so that what it throws, such as the error checkClicked throws on, ends in
    // alerts::Guard and not in Qt's event loop. The handler is captured by value because the slot
    // outlives this call.
    const auto guarded = [this](void (SyncWindow::*handler)()) {
        return [this, handler] { alerts::Guard(prompter_, [this, handler] { (this->*handler)(); }); };
    };
    connect(browse_, &QPushButton::clicked, this, guarded(&SyncWindow::browseClicked));
    connect(check_, &QPushButton::clicked, this, guarded(&SyncWindow::checkClicked));
    connect(sync_, &QPushButton::clicked, this, guarded(&SyncWindow::syncClicked));
    connect(cancel_, &QPushButton::clicked, this, guarded(&SyncWindow::cancelClicked));
    connect(close_, &QPushButton::clicked, this, guarded(&SyncWindow::closeClicked));
    // textEdited reports the user's typing only, not setText, which is why browseClicked calls
    // sourceEdited itself.
    for (QLineEdit* edit : {source_, user_, password_})
        connect(edit, &QLineEdit::textEdited, this, guarded(&SyncWindow::sourceEdited));
    SetRunning(false);
    source_->setFocus();
}

SyncWindow::~SyncWindow() = default;

// Qt's tab order follows the order of creation, so moving a Make call also moves its control in
// the tab order: Browse comes between the source and the user name.
void SyncWindow::BuildControls() {
    auto* grid = new QGridLayout(this);
    source_ = MakeEdit("SourceEdit", this);
    source_->setPlaceholderText("A .vcf file, a folder of them, or https://...");
    source_->setMinimumWidth(320);
    browse_ = MakeButton("&Browse...", "BrowseButton", this);
    user_ = MakeEdit("UserEdit", this);
    password_ = MakeEdit("PasswordEdit", this);
    password_->setEchoMode(QLineEdit::Password);
    summary_ = new QPlainTextEdit(this);
    summary_->setObjectName("SummaryText");
    summary_->setReadOnly(true);
    summary_->setMinimumHeight(140);
    progress_ = new QProgressBar(this);
    progress_->setObjectName("SyncProgress");
    check_ = MakeButton("C&heck", "CheckButton", this);
    sync_ = MakeButton("&Sync", "SyncButton", this);
    cancel_ = MakeButton("Cancel", "CancelButton", this);
    close_ = MakeButton("&Close", "CloseButton", this);
    const char* const captions[] = {"&Address book:", "&User name:", "&Password:"};
    QLineEdit* const fields[] = {source_, user_, password_};
    // Captions and fields are paired by index, so both arrays must keep the same order and length.
    // The buddy makes a caption's mnemonic work: Alt+A moves to the source.
    for (int row = 0; row < 3; ++row) {
        auto* label = new QLabel(captions[row], this);
        label->setBuddy(fields[row]);
        grid->addWidget(label, row, 0);
        grid->addWidget(fields[row], row, 1);
    }
    grid->addWidget(browse_, 0, 2);
    grid->addWidget(summary_, 3, 0, 1, 3);
    grid->addWidget(progress_, 4, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* button : {check_, sync_, cancel_, close_})
        buttons->addWidget(button);
    grid->addLayout(buttons, 5, 0, 1, 3);
    // The layout holds the window at its size hint, so the user can't resize it.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    summary_->setAccessibleName("Sync results");
    progress_->setAccessibleName("Sync progress");
    // Enter in the fields runs Check; Esc cancels the work under way, or closes the window.
    check_->setDefault(true);
    // SetRunning enables exactly one of the two buttons at a time, and click() takes the same
    // guarded path as the mouse.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            [this] { (cancel_->isEnabled() ? cancel_ : close_)->click(); });
}

bool SyncWindow::Run(alerts::Prompter& prompter, const contactsync::SyncServices& services,
                     const store::ContactsFolder& folder, QWidget* owner) {
    SyncWindow window(prompter, services, folder, owner);
    windowkit::RunModal(window);
    return window.Changed();
}

void SyncWindow::browseClicked() {
    QFileDialog dialog(this);
    windowkit::SetUpOpenDialog(dialog, "SyncOpenDialog", "Address Book", QFileDialog::ExistingFile,
                               FromText(folder_.Files().SystemRoot()));
    // Without a chosen file the source and its plan stay as they were.
    if (const std::optional<std::string> chosen = prompter_.RunFileDialog(dialog)) {
        source_->setText(FromText(*chosen));
        sourceEdited();
    }
}

// A plan holds only for the source and account it was checked with. SetRunning then turns Sync off
// and opens or closes the account fields to suit the new source.
void SyncWindow::sourceEdited() {
    plan_.reset();
    SetRunning(false);
}

void SyncWindow::WatchProgress(ProgressWatch watch) {
    // An empty watch must not be wrapped: the lambda around it would count as a callable, and
    // calling the empty function inside would throw.
    if (!watch) {
        task_.WatchSteps({});
        return;
    }
    task_.WatchSteps([this, watch = std::move(watch)](std::size_t done, std::size_t total) {
        watch(*this, done, total);
    });
}

void SyncWindow::checkClicked() {
    const QString source = source_->text().trimmed();
    if (source.isEmpty())
        alerts::Abort();
    // The old plan goes before the work starts, so a check that fails or is cancelled leaves Sync
    // disabled.
    plan_.reset();
    SetRunning(true);
    // Runs on return and on throw alike. After a successful check plan_ is already set by then, so
    // this is what enables Sync.
    const auto idle = qScopeGuard([this] { SetRunning(false); });
    ShowText("Reading the address book...");
    std::string warnings;
    try {
        // Plan fills warnings even when it throws, so both handlers below can show them ahead of
        // their own text.
        plan_ = Plan(source, warnings);
    } catch (const contactsync::SourceCancelled&) {
        ShowText(warnings + "Cancelled: nothing was changed.");
        return;
    } catch (const std::exception& error) {
        ShowText(warnings + error.what()); // and the error's own window says it again
        throw;
    }
    std::string text = warnings;
    for (const std::string& problem : plan_->problems)
        text += problem + "\n";
    for (const std::string& line : contactsync::DescribeChanges(*plan_))
        text += line + "\n";
    ShowText(text + contactsync::DescribePlanCounts(*plan_));
}

contactsync::SyncPlan SyncWindow::Plan(const QString& source, std::string& warnings) {
    const std::string named = ToText(source);
    // An address goes through as typed, while a path is encoded for the file system and made
    // absolute. The fields are read here, before the worker starts, because widgets belong to the
    // GUI thread.
    const contactsync::SyncRequest request{
        contactsync::IsAddress(named)
            ? named
            : platform::AbsolutePath(QFile::encodeName(source).toStdString()),
        ToText(user_->text()), std::string()};
    WindowSyncAsker asker(prompter_, ToText(password_->text()));
    // Declared after asker, so it is destroyed first and can still read the warnings, also while
    // an exception passes.
    const auto told = qScopeGuard([&warnings, &asker] { warnings = asker.Warnings(); });
    std::optional<contactsync::SyncPlan> plan;
    task_.Run([&](windowkit::TaskControl& control) {
        // The iPod is the window's only between a Check and a Sync: the session ends here.
        contactsync::SyncSession session(folder_, services_, asker, control.CancelCheck());
        plan = session.Plan(request, [&control](std::size_t done, std::size_t total) {
            return control.Progress(done, total);
        });
    });
    // Reached only when the task ended without throwing, so plan has been filled.
    return std::move(*plan);
}

void SyncWindow::syncClicked() {
    if (!plan_)
        alerts::Abort();
    WindowSyncAsker asker(prompter_, std::string());
    // Asking comes before SetRunning and before plan_ is touched: a user who backs out of the
    // questions keeps the plan and can press Sync again.
    contactsync::SyncSession session(folder_, services_, asker);
    const std::optional<store::ExistingCards> existing = session.Ask(*plan_);
    if (!existing)
        alerts::Abort();
    SetRunning(true);
    const auto idle = qScopeGuard([this] { SetRunning(false); });
    // Moving from *plan_ leaves the optional engaged. Without the reset, the guard's
    // SetRunning(false) would enable Sync on a moved-from plan, also after a failed run.
    const contactsync::SyncPlan plan = std::move(*plan_);
    plan_.reset(); // a plan is carried out once: the next sync checks again
    contactsync::SyncSummary summary;
    task_.Run([&](windowkit::TaskControl& control) {
        summary = session.Run(plan, *existing, [&control](std::size_t done, std::size_t total) {
            return control.Progress(done, total);
        });
    });
    // Once true it stays true: a first sync with 2 added and 1 removed gives 3 > 0, and a second
    // that changes nothing doesn't clear it.
    changed_ = changed_ || summary.added + summary.changed + summary.removed > 0;
    std::string text;
    for (const std::string& problem : contactsync::DescribeSyncProblems(summary))
        text += problem + "\n";
    ShowText(text + contactsync::DescribeSyncCounts(summary));
}

// Only asks the task to stop; the controls change back when checkClicked or syncClicked leaves its
// scope.
void SyncWindow::cancelClicked() {
    task_.Cancel();
}

// Run ignores this result and reports Changed() instead.
void SyncWindow::closeClicked() {
    done(static_cast<int>(windowkit::ModalResult::Ok));
}

void SyncWindow::ShowProgress(std::size_t done, std::size_t total) {
    // The maximum goes first because QProgressBar ignores a value outside its range: with a
    // maximum of 100, step 150 of 200 would be lost. A total of 0 shows Qt's busy bar.
    progress_->setMaximum(static_cast<int>(total));
    progress_->setValue(static_cast<int>(done));
}

void SyncWindow::SetRunning(bool running) {
    for (QWidget* control : {static_cast<QWidget*>(source_), static_cast<QWidget*>(user_),
                             static_cast<QWidget*>(password_), static_cast<QWidget*>(browse_),
                             static_cast<QWidget*>(check_), static_cast<QWidget*>(close_)})
        control->setEnabled(!running);
    sync_->setEnabled(!running && plan_.has_value());
    cancel_->setEnabled(running);
    // Narrows what the loop above set: the account fields open only for an address, so they stay
    // disabled for a .vcf path even when the window is idle.
    const bool address = contactsync::IsAddress(ToText(source_->text().trimmed()));
    user_->setEnabled(!running && address);
    password_->setEnabled(!running && address);
    if (!running)
        progress_->reset();
}

void SyncWindow::ShowText(const std::string& text) {
    summary_->setPlainText(FromText(text));
}
