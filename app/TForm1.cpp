#include "app/TForm1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/alerts.h"
#include "app/desktop_centre.h"
#include "app/export_dialog.h"
#include "app/text.h"
#include "appearance/appearance.h"
#include "store/store.h"
#include "ui_TForm1.h"
#include "windows/TForm2.h"
#include "windows/TForm3.h"
#include "windows/TForm4.h"
#include "windows/TForm5.h"

TForm1* Form1 = nullptr;

const char* const TForm1::kNoContacts = "No Contacts";

namespace {

// The contact list's colour, the same in every scheme.
const QColor kListColour(209, 218, 233);
constexpr int kItemHeight = 13;

// Every entry of the list is one 13-pixel line; with uniform item sizes the list asks once.
class EntryHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kItemHeight);
    }
};

// Creates a window owned by no other, runs it modally and destroys it, whatever happens; the
// keyboard then comes back to the main window.
template <class Window, class Prepare>
void RunModalWindow(QWidget& mainWindow, Window*& global, Prepare&& prepare) {
    std::unique_ptr<Window> window(new Window(nullptr));
    global = window.get();
    struct Forget {
        Window*& global;
        ~Forget() { global = nullptr; }
    } forget{global};
    prepare(*window);
    alerts::ExecModal(*window, &mainWindow);
}

} // namespace

TForm1::StartupHooks TForm1::DefaultHooks() {
    return StartupHooks{[] { return PromptNoiPod(); },
                        [](int code) {
                            // At once: nothing is saved and no window is closed.
                            std::fflush(nullptr);
                            std::_Exit(code);
                        }};
}

TForm1::TForm1(QWidget* owner) : TForm1(owner, DefaultHooks()) {}

TForm1::TForm1(QWidget* owner, StartupHooks hooks)
    : QWidget(owner), ui(std::make_unique<Ui::TForm1>()), hooks_(std::move(hooks)) {
    // 1. The window and its components.
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setFixedSize(257, 497);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);
    setAutoFillBackground(true);
    appearance::UseLayoutFont(*this);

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
    ui->Header->installEventFilter(this);
    ConnectHandlers();

    // 2. The stored scheme.
    LoadRegistry();
    // 3. The combo box's selection (without its change handler) and the scheme's pictures.
    {
        const QSignalBlocker quiet(ui->ComboBox1);
        ui->ComboBox1->setCurrentIndex(ui->ComboBox1->findText(
            FromText(appearance::CurrentScheme), Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
    ApplyMainScheme();
    // 4. The iPod, asking until it is there or the user gives up.
    store::DiscoveryOutcome outcome;
    do {
        outcome = FindiPodDrive();
        if (outcome == store::DiscoveryOutcome::ExitChosen) {
            hooks_.exitProcess(1);
            alerts::Abort();
        }
    } while (outcome != store::DiscoveryOutcome::Found);
    // 5. The contacts.
    ListRefresh();
}

TForm1::~TForm1() {
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::ConnectHandlers() {
    const auto guarded = [this](void (TForm1::*handler)()) {
        return [this, handler] { alerts::Guard([this, handler] { (this->*handler)(); }); };
    };
    connect(ui->Button1, &QPushButton::clicked, this, guarded(&TForm1::Button1Click));
    connect(ui->Button2, &QPushButton::clicked, this, guarded(&TForm1::Button2Click));
    connect(ui->Button3, &QPushButton::clicked, this, guarded(&TForm1::Button3Click));
    connect(ui->Button4, &QPushButton::clicked, this, guarded(&TForm1::Button4Click));
    connect(ui->Button5, &QPushButton::clicked, this, guarded(&TForm1::Button5Click));
    // Every change of the selection, by mouse or by the arrow keys, counts as a click, and so
    // does a click on the entry already selected.
    connect(ui->ListBox1, &QListWidget::itemSelectionChanged, this,
            guarded(&TForm1::ListBox1Click));
    connect(ui->ListBox1, &QListWidget::itemClicked, this, guarded(&TForm1::ListBox1Click));
    connect(ui->ListBox1, &QListWidget::itemDoubleClicked, this,
            guarded(&TForm1::ListBox1DblClick));
    connect(ui->ComboBox1, &QComboBox::currentIndexChanged, this,
            guarded(&TForm1::ComboBox1Change));
}

void TForm1::ApplyMainScheme() {
    appearance::ApplyScheme(*this, *ui->Main);
    appearance::ApplyScheme(*this, *ui->Header, "Header");
}

std::string TForm1::SelectedName() const {
    const QList<QListWidgetItem*> selected = ui->ListBox1->selectedItems();
    if (selected.isEmpty())
        alerts::Abort();
    return ToText(selected.first()->text());
}

void TForm1::ComboBox1Change() {
    const int index = ui->ComboBox1->currentIndex();
    if (index < 0)
        return;
    const std::string scheme = appearance::MatchScheme(ToText(ui->ComboBox1->itemText(index)));
    if (scheme.empty())
        return;
    appearance::CurrentScheme = scheme;
    ApplyMainScheme();
}

void TForm1::Button2Click() {
    RunModalWindow(*this, Form2, [](TForm2&) {});
    ListRefresh();
}

void TForm1::Button1Click() {
    close();
}

void TForm1::ListRefresh() {
    // The store makes the contacts folder current again, whatever moved it away.
    const std::vector<std::string> names = store::ListCardNames();

    QListWidget& list = *ui->ListBox1;
    const QSignalBlocker quiet(&list);
    list.clear();
    listIsPlaceholder_ = names.empty();
    if (listIsPlaceholder_) {
        list.addItem(kNoContacts);
    } else {
        QStringList entries;
        entries.reserve(static_cast<qsizetype>(names.size()));
        for (const std::string& name : names)
            entries << FromText(name);
        list.addItems(entries);
    }
    list.clearSelection();
    list.setCurrentItem(nullptr);
    ui->Button3->setEnabled(false);
    ui->Button4->setEnabled(false);
    ui->Button5->setEnabled(false);
}

void TForm1::Button3Click() {
    const std::string name = SelectedName();
    const int answer = alerts::ShowAlert(
        "Are you sure you want to delete the following contact?\n\n" + name,
        alerts::AlertType::Warning, alerts::mbYes | alerts::mbNo, "Kinfolio - Remove Contact");
    if (answer == alerts::mrYes) {
        const QList<QListWidgetItem*> selected = ui->ListBox1->selectedItems();
        if (!selected.isEmpty())
            store::DeleteCardFile(ToText(selected.first()->text()));
    }
    ListRefresh();
}

void TForm1::ListBox1DblClick() {
    // The placeholder is not a contact, even when a contact bears the same name.
    if (listIsPlaceholder_)
        alerts::Abort();
    const std::string name = SelectedName();
    // Read first: a card that can't be read opens no window and leaves the list as it is.
    const store::ContactCard card = store::ReadCardFile(name + ".vcf");
    RunModalWindow(*this, Form3, [&card](TForm3& window) { window.ShowCard(card); });
    ListRefresh();
}

void TForm1::Button4Click() {
    if (listIsPlaceholder_)
        alerts::Abort();
    const std::string entry = SelectedName();
    const std::string fileName = entry + ".vcf";
    // Opened before the dialog: a card that can't be opened shows no dialog at all.
    auto card = std::make_unique<store::CardExport>(fileName);

    store::EnterDriveCRoot();
    std::optional<std::string> destination;
    {
        ExportSaveDialog dialog(this, FromText(store::DriveCRootPath()), FromText(fileName));
        destination = alerts::RunFileDialog(dialog);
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
        alerts::Guard([&copyError] { std::rethrow_exception(copyError); });
    ListRefresh();
}

void TForm1::ListBox1Click() {
    if (listIsPlaceholder_)
        alerts::Abort();
    if (ui->ListBox1->selectedItems().isEmpty())
        alerts::Abort();
    ui->Button3->setEnabled(true);
    ui->Button4->setEnabled(true);
    ui->Button5->setEnabled(true);
}

void TForm1::Button5Click() {
    ListBox1DblClick();
}

void TForm1::LoadRegistry() {
    appearance::LoadRegistry();
}

void TForm1::SaveRegistry() {
    appearance::SaveRegistry();
}

store::DiscoveryOutcome TForm1::FindiPodDrive() {
    return store::FindiPodDrive(hooks_.promptNoiPod);
}

void TForm1::FormCloseQuery(bool& canClose) {
    SaveRegistry();
    (void)canClose;
}

void TForm1::HeaderClick() {
    RunModalWindow(*this, Form5, [](TForm5&) {});
}

void TForm1::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        app::CentreOnDesktop(*this);
    }
    QWidget::showEvent(event);
    // Without a window manager nobody else hands the keyboard to a new window.
    activateWindow();
}

void TForm1::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    // A setting that can't be stored is shown, and the window closes all the same: the user
    // must always be able to leave.
    alerts::Guard([this, &canClose] { FormCloseQuery(canClose); });
    if (canClose)
        event->accept();
    else
        event->ignore();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->Header && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            ui->Header->rect().contains(mouse->position().toPoint())) {
            alerts::Guard([this] { HeaderClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
