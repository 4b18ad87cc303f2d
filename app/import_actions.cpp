/*
 * Moves contact cards between files and the iPod's contacts folder, both ways. Menu clicks and
 * drops enter through alerts::Guard; both import routes end in Import, which plans, asks one
 * question, writes and reports, while exportAllClicked asks for a destination and writes all cards
 * to it. The slow steps run on a BackgroundTask while the windows go on, so busy_ keeps a second
 * import or export from starting meanwhile. alerts::Abort is the way out for a cancelled or empty
 * request.
 */
#include "app/import_actions.h"

#include <QAction>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <optional>
#include <string>
#include <vector>

#include "app/export_dialog.h"
#include "store/export.h"
#include "store/import.h"
#include "store/store.h"
#include "windowkit/alerts.h"
#include "windowkit/background_task.h"
#include "windowkit/open_dialog.h"
#include "windowkit/text.h"

namespace {

const char* const kImportCaption = "Kinfolio - Import Contacts";

// The local files among the dropped ones; nothing when the drop holds none.
QStringList LocalFiles(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls())
        return paths;
    // Web links and the like are passed over, so a mixed drop still gives its local files.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    return paths;
}

// Only 1 takes the singular: 1 gives "1 person", while 0 and 2 give "0 people" and "2 people".
std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The one question before anything is written; false when the user cancels the import.
bool AskAboutCardsThere(alerts::Prompter& prompter, const store::ImportPlan& plan,
                        store::ExistingCards& existing) {
    // With nobody there already, existing keeps the caller's value and no question is shown.
    const std::size_t there = plan.AlreadyThere();
    if (there == 0)
        return true;
    // With 3 of 10 people present this starts "3 of the people to import are already on the iPod
    // (10 people in all)."; the verb follows the first number.
    const std::string text =
        Count(there, "of the people to import is", "of the people to import are") +
        " already on the iPod (" + Count(plan.people, "person", "people") +
        " in all).\n\nReplace their cards with the imported ones, skip them, or cancel the "
        "import?";
    const alerts::AlertAnswer answer = prompter.ShowAlert(
        text, alerts::AlertType::Warning, alerts::AlertButtons::ReplaceSkipCancel, kImportCaption);
    if (answer == alerts::kReplace) {
        existing = store::ExistingCards::Replace;
        return true;
    }
    if (answer == alerts::kSkip) {
        existing = store::ExistingCards::Skip;
        return true;
    }
    // An answer other than Replace or Skip counts as cancel.
    return false;
}

// Runs work on a worker thread under the wait cursor, the windows going on meanwhile.
void RunWaiting(const std::function<void()>& work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The guard restores the cursor when the work throws as well, so an error is not shown under a
    // wait cursor.
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    windowkit::BackgroundTask task;
    task.Run([&work](windowkit::TaskControl&) { work(); });
}

} // namespace

// The menu is a child of list and this object a child of window, so Qt frees both. The event
// filter installed at the end is how drops on the window reach this object; without setAcceptDrops
// the window would get no drag events to filter.
ImportActions::ImportActions(QWidget& window, QListWidget& list,
                             std::function<const store::ContactsFolder&()> folder,
                             std::function<void()> refresh, std::function<bool()> hasCards,
                             alerts::Prompter& prompter, ImportProgressObserver progress)
    : QObject(&window), window_(window), list_(list), folder_(std::move(folder)),
      refresh_(std::move(refresh)), hasCards_(std::move(hasCards)), prompter_(prompter),
      progress_(std::move(progress)), menu_(new QMenu(&list)) {
    menu_->setObjectName("ListMenu");
    QAction* importAction = menu_->addAction(QString::fromUtf8("Import Contacts\u2026"));
    importAction->setObjectName("ImportContacts");
    QAction* exportAction = menu_->addAction(QString::fromUtf8("Export All Contacts\u2026"));
    exportAction->setObjectName("ExportAllContacts");
    connect(importAction, &QAction::triggered, this,
            [this] { alerts::Guard(prompter_, [this] { importClicked(); }); });
    connect(exportAction, &QAction::triggered, this,
            [this] { alerts::Guard(prompter_, [this] { exportAllClicked(); }); });
    // A back-up of no cards at all would only be an empty file.
    connect(menu_, &QMenu::aboutToShow, this,
            [this, exportAction] { exportAction->setEnabled(hasCards_()); });

    list_.setContextMenuPolicy(Qt::CustomContextMenu);
    // A list widget reports this position in its viewport's coordinates, so it is mapped through
    // the viewport and not through the list itself.
    connect(&list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        alerts::Guard(prompter_, [this, at] { menu_->popup(list_.viewport()->mapToGlobal(at)); });
    });

    window_.setAcceptDrops(true);
    window_.installEventFilter(this);
}

void ImportActions::importClicked() {
    // Checked before the dialog, so that no files are picked for a folder that cannot be written.
    // Import checks again, since drops go there without passing here.
    store::RequireWritable(folder_());
    QFileDialog dialog(&window_);
    windowkit::SetUpOpenDialog(dialog, "OpenDialog1", "Import Contacts", QFileDialog::ExistingFiles,
                               FromText(folder_().Files().SystemRoot()));
    const std::optional<std::vector<std::string>> chosen = prompter_.RunFilesDialog(dialog);
    if (!chosen)
        alerts::Abort();
    QStringList paths;
    for (const std::string& path : *chosen)
        paths << FromText(path);
    Import(paths);
}

void ImportActions::exportAllClicked() {
    // Held until the function ends, so the save dialog and the writing count as one job.
    const auto busy = Busy();
    std::optional<std::string> destination;
    {
        ExportSaveDialog dialog(&window_, FromText(folder_().Files().SystemRoot()), "Contacts.vcf");
        dialog.setWindowTitle("Export All Contacts");
        destination = prompter_.RunFileDialog(dialog);
    }
    if (!destination) {
        refresh_();
        alerts::Abort();
    }
    const store::ContactsFolder& folder = folder_();
    RunWaiting([&folder, &destination] { store::ExportAllCards(folder, *destination); });
    refresh_();
}

void ImportActions::filesDropped(const QStringList& paths) {
    Import(paths);
}

void ImportActions::Import(const QStringList& paths) {
    // Covers the planning, the question and the writing, and is let go on every way out,
    // exceptions included.
    const auto busy = Busy();
    store::RequireWritable(folder_());
    std::vector<std::string> files;
    for (const QString& path : paths)
        files.push_back(QFile::encodeName(path).toStdString());

    const store::ContactsFolder& folder = folder_();
    store::ImportPlan plan;
    RunWaiting([&] { plan = store::PlanImport(folder, files); });
    // Nothing to import at all: a drop of other files, or of a folder without cards.
    if (plan.files.empty() && plan.unreadable.empty())
        alerts::Abort();
    store::ExistingCards existing = store::ExistingCards::Skip;
    if (!AskAboutCardsThere(prompter_, plan, existing))
        alerts::Abort();

    // Lives outside the block below, because the progress window is destroyed at the block's end,
    // before the list is refreshed and the summary shown.
    store::ImportSummary summary;
    {
        const int total = static_cast<int>(plan.people);
        QProgressDialog progress(QString::fromUtf8("Importing contacts\u2026"), "Cancel", 0,
                                 total, &window_);
        progress.setObjectName("ImportProgress");
        progress.setWindowTitle(kImportCaption);
        progress.setWindowModality(Qt::ApplicationModal);
        progress.setMinimumDuration(500);
        // The window stays until its block ends, not until a count is reached.
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        // The bar is moved directly: the dialog's own setValue turns the events itself once
        // shown, and here they turn already.
        auto* bar = new QProgressBar(&progress);
        progress.setBar(bar);
        progress.setRange(0, total);
        // At its minimum, setValue starts the timer that shows the dialog after its minimum
        // duration.
        progress.setValue(0);
        windowkit::BackgroundTask task([&progress, bar](std::size_t done, std::size_t all) {
            progress.setLabelText(
                QString::fromUtf8("Importing contacts\u2026 %1 of %2").arg(done).arg(all));
            bar->setValue(static_cast<int>(done));
        });
        connect(&progress, &QProgressDialog::canceled, this, [&task] { task.Cancel(); });
        // The observer is handed the dialog and may cancel it, so wasCanceled is looked at after
        // each call and passed on to the task.
        if (progress_)
            task.WatchSteps([this, &progress, &task](std::size_t done, std::size_t all) {
                progress_(progress, done, all);
                if (progress.wasCanceled())
                    task.Cancel();
            });
        task.Run([&](windowkit::TaskControl& control) {
            // The worker fills summary while this function waits in Run, so it is read only after
            // Run has returned.
            summary = store::RunImport(folder, plan, existing,
                                       [&control](std::size_t done, std::size_t all) {
                                           return control.Progress(done, all);
                                       });
        });
    }
    // The list shows what is on the iPod now, even when the summary tells of a failure.
    alerts::Guard(prompter_, refresh_);
    prompter_.ShowAlert(store::DescribeSummary(summary),
                        summary.failure ? alerts::AlertType::Error : alerts::AlertType::Warning,
                        alerts::AlertButtons::Ok, kImportCaption);
}

std::shared_ptr<void> ImportActions::Busy() {
    // The windows go on while an import or a back-up runs: a second one waits for none.
    if (busy_)
        alerts::Abort();
    busy_ = true;
    // A shared_ptr runs its deleter even for a null pointer, so the last copy of the handle to go
    // clears busy_. The caller has to keep it in a variable: a discarded result would clear the
    // flag at once.
    return std::shared_ptr<void>(nullptr, [this](void*) { busy_ = false; });
}

bool ImportActions::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &window_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter and move events both derive from QDropEvent, so one cast serves both.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!LocalFiles(drag->mimeData()).isEmpty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = LocalFiles(drop->mimeData());
        // False leaves a drop without local files to the window's own handling.
        if (paths.isEmpty())
            return false;
        drop->acceptProposedAction();
        // The import asks and shows windows: run it once the drop is over, so that the
        // program the files came from is not kept waiting.
        QTimer::singleShot(0, this, [this, paths] {
            // paths was copied into the timer's closure, since the drop event and its data are
            // gone by now. With this object as the timer's context, nothing runs once it has been
            // destroyed.
            alerts::Guard(prompter_, [this, &paths] { filesDropped(paths); });
        });
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
