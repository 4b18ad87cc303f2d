#pragma once
// The main window: the iPod-shaped window with the contact list, the five card buttons in a
// cross, the scheme chooser and the banner. Its construction does the start-up work.

#include <QWidget>
#include <functional>
#include <memory>

#include "store/store.h"

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget {
    Q_OBJECT

public:
    // What start-up asks of the outside world; tests replace both.
    struct StartupHooks {
        // Shows the No iPod window and returns the user's choice.
        store::NoIpodPrompt promptNoiPod;
        // Ends the process at once with the exit code; when it returns (in tests), the
        // construction stops with a silent abort.
        std::function<void(int)> exitProcess;
    };
    static StartupHooks DefaultHooks();

    // Loads the scheme, shows it, finds the iPod (asking until one is found or the user
    // exits) and fills the list. Errors leave the constructor.
    explicit TForm1(QWidget* owner = nullptr);
    TForm1(QWidget* owner, StartupHooks hooks);
    ~TForm1() override;

    // The handlers, each entered through alerts::Guard by its event; they raise
    // alerts::SilentAbort to stop without a message.
    void ComboBox1Change();
    void Button2Click();
    void Button1Click();
    void ListRefresh();
    void Button3Click();
    void ListBox1DblClick();
    void Button4Click();
    void ListBox1Click();
    void Button5Click();
    void LoadRegistry();
    void SaveRegistry();
    store::DiscoveryOutcome FindiPodDrive();
    void FormCloseQuery(bool& canClose);
    void HeaderClick();

    // True while the list shows the placeholder of a folder without cards.
    bool ListIsPlaceholder() const { return listIsPlaceholder_; }

    // The placeholder's text.
    static const char* const kNoContacts;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectHandlers();
    void ApplyMainScheme();
    // The selected entry's text; stops silently when there is none.
    std::string SelectedName() const;

    std::unique_ptr<Ui::TForm1> ui;
    StartupHooks hooks_;
    bool listIsPlaceholder_ = false;
    bool centred_ = false;
};

extern TForm1* Form1;
