/*
 * Shows a modal window that ends with a store::NoIpodChoice. The buttons and a newly mounted iPod
 * all finish it through done() with the choice as an integer, and Ask casts the modal result back.
 * While the window runs, Ask may also hold a volume watch, whose callback refers to Ask's own
 * window and arguments, so it must not outlive the call.
 */
#include "windows/no_ipod_window.h"

#include <QPushButton>

#include "appearance/appearance.h"
#include "devices/volume_watch.h"
#include "store/store.h"
#include "ui_TForm4.h"
#include "windowkit/accessible.h"
#include "windowkit/alerts.h"
#include "windowkit/modal.h"

NoIpodWindow::NoIpodWindow(alerts::Prompter& prompter, const appearance::SchemeChoice& scheme,
                           QWidget* owner)
    : windowkit::ModalWindow(owner), prompter_(prompter), ui(std::make_unique<Ui::TForm4>()) {
    ui->setupUi(this);
    windowkit::SetUpModalWindow(*this, windowkit::ButtonFace());
    windowkit::FitLabelsToText(*this);
    // One message in six lines: read whole, not in fragments.
    windowkit::ReadAsOne(
        {ui->Label6, ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5});

    connect(ui->Button1, &QPushButton::clicked, this, [this] { checkAgainClicked(); });
    connect(ui->Button3, &QPushButton::clicked, this, [this] { exitClicked(); });

    appearance::ApplyScheme(scheme, *this, *ui->Image1);
    // The focus starts on checking again, so Enter pressed at once chooses that and not the exit.
    ui->Button1->setFocus();
}

NoIpodWindow::~NoIpodWindow() = default;

void NoIpodWindow::checkAgainClicked() {
    alerts::Guard(prompter_, [this] { done(static_cast<int>(store::NoIpodChoice::CheckAgain)); });
}

void NoIpodWindow::exitClicked() {
    alerts::Guard(prompter_, [this] { done(static_cast<int>(store::NoIpodChoice::Exit)); });
}

void NoIpodWindow::ipodMounted() {
    done(static_cast<int>(store::NoIpodChoice::CheckAgain));
}

store::NoIpodChoice NoIpodWindow::Ask(alerts::Prompter& prompter,
                                      const appearance::SchemeChoice& scheme,
                                      devices::VolumeWatcher* volumes,
                                      const std::function<bool()>& ipodMounted) {
    NoIpodWindow window(prompter, scheme);
    // Ends before the window: no call reaches a window that is gone.
    std::unique_ptr<devices::VolumeWatch> watch;
    // Unless both are given, watch stays null and only the user ends the run.
    if (volumes != nullptr && ipodMounted)
        watch = volumes->Watch([&window, &prompter, &ipodMounted] {
            alerts::Guard(prompter, [&window, &ipodMounted] {
                // Visibility is tested first: a change reported before the window shows or after
                // it has closed neither asks ipodMounted nor calls done() again.
                if (window.isVisible() && ipodMounted())
                    window.ipodMounted();
            });
        });
    return static_cast<store::NoIpodChoice>(windowkit::RunModal(window));
}
