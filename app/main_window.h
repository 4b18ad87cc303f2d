#pragma once
// The main window: the iPod-shaped window with the contact list, the five card buttons in a
// cross, the scheme chooser and the banner. Start-up (app/startup.h) builds it, finds the iPod
// and fills the list before it is shown.

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "app/window_services.h"
#include "store/store.h"

namespace Ui {
class TForm1;
}
namespace windowkit {
class ClickableLabel;
}

class MainWindow : public QWidget {
    Q_OBJECT

public:
    // Builds the window and shows the current scheme in it; the list stays empty. The window
    // and those it opens ask of the outside world through services.
    explicit MainWindow(const WindowServices& services, QWidget* owner = nullptr);
    ~MainWindow() override;

    // The iPod's contacts folder the window shows, from now on; start-up gives it once the
    // iPod is found.
    void UseContactsFolder(store::ContactsFolder folder);
    // The contacts folder in use; throws store::StoreError before one was given.
    const store::ContactsFolder& ContactsFolder() const;

    // Fills the list with the contacts of the iPod, nothing selected.
    void ListRefresh();

    // The handlers of the layout's objects, each entered through alerts::Guard by its event;
    // they raise alerts::SilentAbort to stop without a message. schemeChanged serves
    // ComboBox1, exitClicked Button1, addClicked Button2, removeClicked Button3, exportClicked
    // Button4, viewClicked Button5, selectionChanged and listDoubleClicked ListBox1,
    // headerClicked the banner Header (and F1). Enter on ListBox1 is listDoubleClicked too.
    void schemeChanged();
    void exitClicked();
    void addClicked();
    void removeClicked();
    void exportClicked();
    void viewClicked();
    void selectionChanged();
    void listDoubleClicked();
    void headerClicked();

    // True while the list shows the placeholder of a folder without cards.
    bool ListIsPlaceholder() const { return listIsPlaceholder_; }

    // The placeholder's text.
    static const char* const kNoContacts;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Names and roles for screen readers; the banner made a button.
    void ExposeToScreenReaders();
    void ConnectHandlers();
    // Opens the list's menu from the keyboard, at the current entry.
    void OpenListMenu();
    void ApplyMainScheme();
    // The selected entry's text; stops silently when there is none.
    std::string SelectedName() const;
    // The card file the selected entry was listed from; stops silently when there is none.
    store::ListedCard SelectedCard() const;
    // Selects again the entry selected last when something (Ctrl+click, Ctrl+Space) emptied
    // the selection: only a refill leaves the list without one, as in a Windows list box.
    void KeepSelection();

    WindowServices services_;
    std::unique_ptr<Ui::TForm1> ui;
    std::optional<store::ContactsFolder> folder_;
    bool listIsPlaceholder_ = false;
    // The card file of each row whose file name is not its shown text and ".vcf" (another
    // letter case of the extension, bytes that are not text): the rest need no copy.
    std::unordered_map<int, std::string> unusualFileNames_;
    // The row selected last since the refill; -1 for none.
    int selectedRow_ = -1;
    bool centred_ = false;
    windowkit::ClickableLabel* header_ = nullptr;
};
