#include "app/main_window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <exception>

#include "app/export_dialog.h"
#include "app/import_actions.h"
#include "app/sync_menu.h"
#include "appearance/appearance.h"
#include "store/store.h"
#include "ui_TForm1.h"
#include "windowkit/accessible.h"
#include "windowkit/alerts.h"
#include "windowkit/clickable_label.h"
#include "windowkit/desktop_centre.h"
#include "windowkit/modal.h"
#include "windowkit/text.h"
#include "windows/about_window.h"
#include "windows/add_contact_window.h"
#include "windows/view_contact_window.h"

const char* const MainWindow::kNoContacts = "No Contacts";

namespace {

// The contact list's colour, the same in every scheme.
const QColor kListColour(209, 218, 233);
constexpr int kItemHeight = 13;

// Every entry of the list is one 13-pixel line; with uniform item sizes the list asks once.
// An entry shortened with "…" shows whole in its tooltip.
class EntryHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
    }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event != nullptr && event->type() == QEvent::ToolTip && index.isValid() &&
            Shortened(option, index, view)) {
            QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view,
                               option.rect);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    // True when the entry's text is wider than what the list shows of it: cut at the list's
    // edge, or shortened with "…" where the style gives it less room.
    bool Shortened(const QStyleOptionViewItem& option, const QModelIndex& index,
                   const QAbstractItemView* view) const {
        QStyleOptionViewItem entry = option;
        initStyleOption(&entry, index);
        const QStyle* style = view != nullptr ? view->style() : QApplication::style();
        // The style draws the text inside its rectangle with a margin on either side.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
        QRect shown = style->subElementRect(QStyle::SE_ItemViewItemText, &entry, view);
        if (view != nullptr)
            shown = shown.intersected(view->viewport()->rect());
        return entry.fontMetrics.horizontalAdvance(entry.text) > shown.width() - 2 * margin;
    }
};

// Creates a window owned by no other from what it asks of the outside world, runs it modally
// and destroys it, whatever happens; the keyboard then comes back to the main window.
template <class Window, class Prepare, class... Services>
void RunModalWindow(QWidget& mainWindow, Prepare&& prepare, Services&... services) {
    Window window(services..., nullptr);
    prepare(window);
    windowkit::RunModal(window, &mainWindow);
}

} // namespace

MainWindow::MainWindow(const WindowServices& services, QWidget* owner)
    : QWidget(owner), services_(services), ui(std::make_unique<Ui::TForm1>()) {
    ui->setupUi(this);
    for (std::string_view scheme : appearance::kSchemeNames)
        ui->ComboBox1->addItem(
            QString::fromLatin1(scheme.data(), static_cast<qsizetype>(scheme.size())));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(257, 497);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    appearance::UseLayoutFont(*this);
    // The shape is the window's white background and its one-pixel black frame.
    QPalette shape = ui->Shape1->palette();
    shape.setColor(QPalette::WindowText, Qt::black);
    ui->Shape1->setPalette(shape);

    QPalette listPalette = ui->ListBox1->palette();
    listPalette.setColor(QPalette::Base, kListColour);
    ui->ListBox1->setPalette(listPalette);
    // The list keeps the store's order, which is already the order of contact names
    // (platform::CompareNames): sorting it again would only cost time with many cards.
    ui->ListBox1->setSortingEnabled(false);
    ui->ListBox1->setUniformItemSizes(true);
    ui->ListBox1->setItemDelegate(new EntryHeight(ui->ListBox1));
    ui->ComboBox1->setItemDelegate(new EntryHeight(ui->ComboBox1));
    ui->ListBox1->setFocusPolicy(Qt::StrongFocus);
    ui->ListBox1->installEventFilter(this);
    ExposeToScreenReaders();
    ConnectHandlers();
    // Import and back-up: the list's context menu and drops on the window.
    const auto folder = [this]() -> const store::ContactsFolder& { return ContactsFolder(); };
    auto* importActions = new ImportActions(
        *this, *ui->ListBox1, folder, [this] { ListRefresh(); },
        [this] { return !listIsPlaceholder_; }, services_.prompter, services_.importProgress);
    AddSyncItem(importActions->ContextMenu(), *this, services_.prompter, services_.sync, folder,
                [this] { ListRefresh(); });

    // The current scheme: the combo box's selection (without its change handler) and the
    // scheme's pictures.
    {
        const QSignalBlocker quiet(ui->ComboBox1);
        ui->ComboBox1->setCurrentIndex(ui->ComboBox1->findText(
            FromText(services_.scheme.name), Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    ApplyMainScheme();
}

MainWindow::~MainWindow() = default;

void MainWindow::UseContactsFolder(store::ContactsFolder folder) {
    folder_.emplace(std::move(folder));
}

const store::ContactsFolder& MainWindow::ContactsFolder() const {
    if (!folder_)
        throw store::StoreError("No contacts folder has been found yet.", std::string());
    return *folder_;
}

void MainWindow::ExposeToScreenReaders() {
    // A window of its own, not the filler Qt takes a plain widget for, without the pictures of
    // the schemes not shown.
    windowkit::ExposeWithRole(*this, QAccessible::Window);
    windowkit::LeaveHiddenChildrenOut(*this);
    ui->ListBox1->setAccessibleName(QStringLiteral("Contacts"));
    ui->Label6->setBuddy(ui->ComboBox1);
    windowkit::NameComboBox(*ui->ComboBox1, QStringLiteral("Color Scheme"));
    // The banner is the button that opens About, from the keyboard too (F1).
    header_ = new windowkit::ClickableLabel(*ui->Header, QAccessible::Button,
                                            QStringLiteral("About Kinfolio"));
    header_->SetShortcut(QKeySequence(Qt::Key_F1));
}

void MainWindow::ConnectHandlers() {
    const auto guarded = [this](void (MainWindow::*handler)()) {
        return [this, handler] {
            alerts::Guard(services_.prompter, [this, handler] { (this->*handler)(); });
        };
    };
    connect(ui->Button1, &QPushButton::clicked, this, guarded(&MainWindow::exitClicked));
    connect(ui->Button2, &QPushButton::clicked, this, guarded(&MainWindow::addClicked));
    connect(ui->Button3, &QPushButton::clicked, this, guarded(&MainWindow::removeClicked));
    connect(ui->Button4, &QPushButton::clicked, this, guarded(&MainWindow::exportClicked));
    connect(ui->Button5, &QPushButton::clicked, this, guarded(&MainWindow::viewClicked));
    // Every change of the selection, by mouse or by the arrow keys, counts as a click, and so
    // does a click on the entry already selected.
    connect(ui->ListBox1, &QListWidget::itemSelectionChanged, this,
            guarded(&MainWindow::selectionChanged));
    connect(ui->ListBox1, &QListWidget::itemClicked, this, guarded(&MainWindow::selectionChanged));
    connect(ui->ListBox1, &QListWidget::itemDoubleClicked, this,
            guarded(&MainWindow::listDoubleClicked));
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this,
            guarded(&MainWindow::schemeChanged));
    connect(header_, &windowkit::ClickableLabel::clicked, this,
            guarded(&MainWindow::headerClicked));
    connect(new QShortcut(header_->Shortcut(), this), &QShortcut::activated, header_,
            &windowkit::ClickableLabel::Click);
}

void MainWindow::ApplyMainScheme() {
    appearance::ApplyScheme(services_.scheme, *this, *ui->Main);
    appearance::ApplyScheme(services_.scheme, *this, *ui->Header, "Header");
}

std::string MainWindow::SelectedName() const {
    const QList<QListWidgetItem*> selected = ui->ListBox1->selectedItems();
    if (selected.isEmpty())
        alerts::Abort();
    return ToText(selected.first()->text());
}

store::ListedCard MainWindow::SelectedCard() const {
    const QList<QListWidgetItem*> selected = ui->ListBox1->selectedItems();
    if (selected.isEmpty())
        alerts::Abort();
    const QListWidgetItem& entry = *selected.first();
    store::ListedCard card{ToText(entry.text()), std::string()};
    const auto unusual = unusualFileNames_.find(ui->ListBox1->row(&entry));
    card.fileName = unusual != unusualFileNames_.end() ? unusual->second : card.name + ".vcf";
    return card;
}

void MainWindow::KeepSelection() {
    QListWidget& list = *ui->ListBox1;
    if (!list.selectedItems().isEmpty()) {
        selectedRow_ = list.row(list.selectedItems().first());
        return;
    }
    QListWidgetItem* last = list.item(selectedRow_);
    if (last == nullptr)
        return;
    const QSignalBlocker quiet(&list);
    list.setCurrentItem(last, QItemSelectionModel::ClearAndSelect);
}

void MainWindow::schemeChanged() {
    const int index = ui->ComboBox1->currentIndex();
    if (index < 0)
        return;
    const std::string scheme = appearance::MatchScheme(ToText(ui->ComboBox1->itemText(index)));
    if (scheme.empty())
        return;
    services_.scheme.name = scheme;
    ApplyMainScheme();
}

void MainWindow::addClicked() {
    store::RequireWritable(ContactsFolder());
    RunModalWindow<AddContactWindow>(
        *this, [](AddContactWindow&) {}, services_.prompter, services_.scheme, ContactsFolder());
    ListRefresh();
}

void MainWindow::exitClicked() {
    close();
}

void MainWindow::ListRefresh() {
    // The folder is read afresh. All entries go in with one insertion: one by one, the list
    // lays itself out again for each.
    QStringList entries;
    std::unordered_map<int, std::string> unusual;
    store::VisitCards(ContactsFolder(), [&entries, &unusual](std::string_view name,
                                                             std::string_view file) {
        const bool usual = file.size() == name.size() + 4 && file.substr(0, name.size()) == name &&
                           file.substr(name.size()) == ".vcf";
        if (!usual)
            unusual.emplace(static_cast<int>(entries.size()), std::string(file));
        entries.append(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    });

    QListWidget& list = *ui->ListBox1;
    const QSignalBlocker quiet(&list);
    list.clear();
    unusualFileNames_ = std::move(unusual);
    selectedRow_ = -1;
    listIsPlaceholder_ = entries.isEmpty();
    if (listIsPlaceholder_)
        list.addItem(kNoContacts);
    else
        list.addItems(entries);
    list.clearSelection();
    list.setCurrentItem(nullptr);
    ui->Button3->setEnabled(false);
    ui->Button4->setEnabled(false);
    ui->Button5->setEnabled(false);
}

void MainWindow::removeClicked() {
    const std::string name = SelectedName();
    store::RequireWritable(ContactsFolder());
    const alerts::AlertAnswer answer = services_.prompter.ShowAlert(
        "Are you sure you want to delete the following contact?\n\n" + name,
        alerts::AlertType::Warning, alerts::AlertButtons::YesNo, "Kinfolio - Remove Contact");
    if (answer == alerts::AlertAnswer::Yes) {
        // The file listed for the entry selected now; a failure shows at the refill, which
        // lists the card again.
        if (!ui->ListBox1->selectedItems().isEmpty())
            store::DeleteCardFile(ContactsFolder(), SelectedCard());
    }
    ListRefresh();
}

void MainWindow::listDoubleClicked() {
    // The placeholder is not a contact, even when a contact bears the same name.
    if (listIsPlaceholder_)
        alerts::Abort();
    const store::ListedCard listed = SelectedCard();
    // Read first: a card that can't be read opens no window and leaves the list as it is.
    const store::ContactCard card = store::ReadCardFile(ContactsFolder(), listed.fileName);
    RunModalWindow<ViewContactWindow>(
        *this, [&card](ViewContactWindow& window) { window.ShowCard(card); }, services_.prompter,
        services_.scheme);
    ListRefresh();
}

void MainWindow::exportClicked() {
    if (listIsPlaceholder_)
        alerts::Abort();
    const store::ListedCard listed = SelectedCard();
    // Opened before the dialog: a card that can't be opened shows no dialog at all.
    auto card = std::make_unique<store::CardExport>(ContactsFolder(), listed.fileName);

    std::optional<std::string> destination;
    {
        // The name offered is the one the list shows, with the usual extension.
        ExportSaveDialog dialog(this, FromText(ContactsFolder().Files().SystemRoot()),
                                FromText(listed.name + ".vcf"));
        destination = services_.prompter.RunFileDialog(dialog);
    }

    std::exception_ptr copyError;
    if (destination) {
        try {
            card->CopyTo(*destination);
        } catch (...) {
            copyError = std::current_exception();
        }
    }
    card.reset();
    if (copyError)
        alerts::Guard(services_.prompter, [&copyError] { std::rethrow_exception(copyError); });
    ListRefresh();
}

void MainWindow::selectionChanged() {
    if (listIsPlaceholder_)
        alerts::Abort();
    KeepSelection();
    if (ui->ListBox1->selectedItems().isEmpty())
        alerts::Abort();
    ui->Button3->setEnabled(true);
    ui->Button4->setEnabled(true);
    ui->Button5->setEnabled(true);
}

void MainWindow::viewClicked() {
    listDoubleClicked();
}

void MainWindow::headerClicked() {
    RunModalWindow<AboutWindow>(
        *this, [](AboutWindow&) {}, services_.prompter, services_.shell);
}

void MainWindow::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        windowkit::CentreOnDesktop(*this);
    }
    QWidget::showEvent(event);
    // Without a window manager nobody else hands the keyboard to a new window.
    activateWindow();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // A setting that can't be stored is shown, and the window closes all the same: the user
    // must always be able to leave.
    alerts::Guard(services_.prompter, [this] { appearance::SaveColourScheme(services_.scheme); });
    event->accept();
}

void MainWindow::OpenListMenu() {
    // Where a right click on the current entry would open it, or at the list's first line.
    QListWidget& list = *ui->ListBox1;
    const QRect entry = list.visualItemRect(list.currentItem());
    const QPoint at = entry.isValid() ? entry.center() : QPoint(1, 1);
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, list.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list.viewport(), &menu);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui->ListBox1 || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    // Enter opens the contact as a double click does.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        modifiers == Qt::NoModifier) {
        alerts::Guard(services_.prompter, [this] { listDoubleClicked(); });
        return true;
    }
    // Shift+F10 opens the list's menu as the Menu key does, on keyboards without one.
    if (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier) {
        OpenListMenu();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
