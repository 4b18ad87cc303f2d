#include "windows/sync_window.h"

#include <QApplication>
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
#include <QShortcut>
#include <stdexcept>
#include <utility>

#include "desktop/secret_store.h"
#include "platform/arguments.h"
#include "store/store.h"
#include "store/writer_lock.h"
#include "sync/carddav_source.h"
#include "sync/local_source.h"
#include "sync/sync_report.h"
#include "sync/sync_run.h"
#include "windowkit/alerts.h"
#include "windowkit/modal.h"
#include "windowkit/open_dialog.h"
#include "windowkit/text.h"


namespace {

const char* const kCaption = "Kinfolio - Sync with Address Book";

bool IsAddress(const QString& source) {
    return source.startsWith("https://") || source.startsWith("http://");
}

// The password typed in the window, else the one the desktop's secret store keeps; one the
// server took is kept there for the next time. A refused one is not offered again: the user
// types another.
class WindowCredentials : public contactsync::Credentials {
public:
    explicit WindowCredentials(QString typed) : typed_(std::move(typed)) {}
    std::optional<std::string> Password(const std::string& server, const std::string& user,
                                        bool refused) override {
        if (refused)
            return std::nullopt;
        if (!typed_.isEmpty())
            return ToText(typed_);
        try {
            return Store().Read(desktop::PasswordKey(server, user));
        } catch (const std::runtime_error&) {
            return std::nullopt; // no store to ask: the server says what is missing
        }
    }
    void Accepted(const std::string& server, const std::string& user,
                  const std::string& password) override {
        try {
            Store().Write(desktop::PasswordKey(server, user), password);
        } catch (const std::runtime_error&) {
            // Not kept: the sync goes on, and the password is typed again next time.
        }
    }

private:
    desktop::SecretStore& Store() {
        if (!store_)
            store_ = desktop::CreateSecretStore();
        return *store_;
    }

    QString typed_;
    std::unique_ptr<desktop::SecretStore> store_;
};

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

SyncWindow::SyncWindow(alerts::Prompter& prompter, const store::ContactsFolder& folder,
                       QWidget* owner)
    : windowkit::ModalWindow(owner), prompter_(prompter), folder_(folder) {
    setObjectName("SyncWindow");
    setWindowTitle(kCaption);
    BuildControls();
    windowkit::SetUpModalWindow(*this, windowkit::ButtonFace());
    const auto guarded = [this](void (SyncWindow::*handler)()) {
        return [this, handler] { alerts::Guard(prompter_, [this, handler] { (this->*handler)(); }); };
    };
    connect(browse_, &QPushButton::clicked, this, guarded(&SyncWindow::browseClicked));
    connect(check_, &QPushButton::clicked, this, guarded(&SyncWindow::checkClicked));
    connect(sync_, &QPushButton::clicked, this, guarded(&SyncWindow::syncClicked));
    connect(cancel_, &QPushButton::clicked, this, guarded(&SyncWindow::cancelClicked));
    connect(close_, &QPushButton::clicked, this, guarded(&SyncWindow::closeClicked));
    for (QLineEdit* edit : {source_, user_, password_})
        connect(edit, &QLineEdit::textEdited, this, guarded(&SyncWindow::sourceEdited));
    SetRunning(false);
    source_->setFocus();
}

SyncWindow::~SyncWindow() = default;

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
    grid->setSizeConstraint(QLayout::SetFixedSize);
    summary_->setAccessibleName("Sync results");
    progress_->setAccessibleName("Sync progress");
    // Enter in the fields runs Check; Esc cancels the work under way, or closes the window.
    check_->setDefault(true);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            [this] { (cancel_->isEnabled() ? cancel_ : close_)->click(); });
}

bool SyncWindow::Run(alerts::Prompter& prompter, const store::ContactsFolder& folder,
                     QWidget* owner) {
    SyncWindow window(prompter, folder, owner);
    windowkit::RunModal(window);
    return window.Changed();
}

void SyncWindow::browseClicked() {
    QFileDialog dialog(this);
    windowkit::SetUpOpenDialog(dialog, "SyncOpenDialog", "Address Book", QFileDialog::ExistingFile,
                               FromText(folder_.Files().SystemRoot()));
    if (const std::optional<std::string> chosen = prompter_.RunFileDialog(dialog)) {
        source_->setText(FromText(*chosen));
        sourceEdited();
    }
}

void SyncWindow::sourceEdited() {
    plan_.reset();
    SetRunning(false);
}

void SyncWindow::checkClicked() {
    const QString source = source_->text().trimmed();
    if (source.isEmpty())
        alerts::Abort();
    plan_.reset();
    SetRunning(true);
    const auto idle = qScopeGuard([this] { SetRunning(false); });
    ShowText("Reading the address book...");
    try {
        plan_ = Plan(source);
    } catch (const contactsync::SourceCancelled&) {
        ShowText("Cancelled: nothing was changed.");
        return;
    } catch (const std::exception& error) {
        ShowText(error.what()); // and the error's own window says it again
        throw;
    }
    std::string text;
    for (const std::string& problem : plan_->problems)
        text += problem + "\n";
    for (const std::string& line : contactsync::DescribeChanges(*plan_))
        text += line + "\n";
    ShowText(text + contactsync::DescribePlanCounts(*plan_));
}

contactsync::SyncPlan SyncWindow::Plan(const QString& source) {
    WindowCredentials credentials(password_->text());
    const store::WriterLock lock(folder_);
    contactsync::SyncState before = contactsync::ReadSyncState(folder_);
    std::unique_ptr<contactsync::Source> opened;
    if (IsAddress(source))
        opened = contactsync::OpenCardDavSource(
            {source.toStdString(), ToText(user_->text()), std::string()}, credentials,
            [this](const std::vector<std::string>& names) {
                return prompter_.ChooseItem(kCaption,
                                            "The server has several address books. Sync with:",
                                            names);
            },
            before.SourceIds());
    else
        opened = contactsync::OpenLocalSource(
            folder_.Files(), platform::AbsolutePath(QFile::encodeName(source).toStdString()));
    return contactsync::PlanSync(folder_, std::move(before), *opened,
                                 [this](std::size_t done, std::size_t total) {
                                     return Progress(done, total);
                                 });
}

void SyncWindow::syncClicked() {
    if (!plan_)
        alerts::Abort();
    if (plan_->RemovesMostCards() &&
        prompter_.ShowAlert(contactsync::RemovalQuestion(*plan_), alerts::AlertType::Warning,
                          alerts::AlertButtons::YesNo, kCaption) != alerts::AlertAnswer::Yes)
        alerts::Abort();
    store::ExistingCards existing = store::ExistingCards::Skip;
    if (plan_->Count(contactsync::CardChange::Asked) > 0) {
        const alerts::AlertAnswer answer =
            prompter_.ShowAlert(contactsync::AskedQuestion(*plan_), alerts::AlertType::Warning,
                              alerts::AlertButtons::ReplaceSkipCancel, kCaption);
        if (answer != alerts::kReplace && answer != alerts::kSkip)
            alerts::Abort();
        existing = answer == alerts::kReplace ? store::ExistingCards::Replace : existing;
    }
    SetRunning(true);
    const auto idle = qScopeGuard([this] { SetRunning(false); });
    const contactsync::SyncPlan plan = std::move(*plan_);
    plan_.reset(); // a plan is carried out once: the next sync checks again
    const store::WriterLock lock(folder_);
    const contactsync::SyncSummary summary =
        contactsync::RunSync(folder_, plan, existing, [this](std::size_t done, std::size_t total) {
            return Progress(done, total);
        });
    changed_ = changed_ || summary.added + summary.changed + summary.removed > 0;
    std::string text;
    for (const std::string& problem : contactsync::DescribeSyncProblems(summary))
        text += problem + "\n";
    ShowText(text + contactsync::DescribeSyncCounts(summary));
}

void SyncWindow::cancelClicked() {
    cancelRequested_ = true;
}

void SyncWindow::closeClicked() {
    done(static_cast<int>(windowkit::ModalResult::Ok));
}

bool SyncWindow::Progress(std::size_t done, std::size_t total) {
    progress_->setMaximum(static_cast<int>(total));
    progress_->setValue(static_cast<int>(done));
    if (progressWatch_)
        progressWatch_(*this, done, total);
    QApplication::processEvents();
    return !cancelRequested_;
}

void SyncWindow::SetRunning(bool running) {
    cancelRequested_ = false;
    for (QWidget* control : {static_cast<QWidget*>(source_), static_cast<QWidget*>(user_),
                             static_cast<QWidget*>(password_), static_cast<QWidget*>(browse_),
                             static_cast<QWidget*>(check_), static_cast<QWidget*>(close_)})
        control->setEnabled(!running);
    sync_->setEnabled(!running && plan_.has_value());
    cancel_->setEnabled(running);
    const bool address = IsAddress(source_->text().trimmed());
    user_->setEnabled(!running && address);
    password_->setEnabled(!running && address);
    if (!running)
        progress_->reset();
}

void SyncWindow::ShowText(const std::string& text) {
    summary_->setPlainText(FromText(text));
}
