/*
 * Gives modal windows their common frame, colours and keys. SetUpModalWindow is a one-time step
 * after the layout is loaded and before the window is shown, while ModalWindow acts at every
 * showing and key press.
 */
#include "windowkit/window_frame.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>

#include "appearance/appearance.h"
#include "windowkit/accessible.h"
#include "windowkit/desktop_centre.h"

namespace windowkit {

void ModalWindow::showEvent(QShowEvent* event) {
    CentreOnDesktop(*this);
    QDialog::showEvent(event);
}

void ModalWindow::keyPressEvent(QKeyEvent* event) {
    if (IsEscape(*event)) {
        // Accepting the event keeps it from travelling on to a parent widget.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SetUpModalWindow(QDialog& window, const QColor& background) {
    // Changing the flags hides a visible window, so this belongs before the first show.
    window.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    window.setWindowModality(Qt::ApplicationModal);
    // Freezes the current size, so the layout must already have set it.
    window.setFixedSize(window.size());

    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, background);
    window.setPalette(palette);
    window.setAutoFillBackground(true);

    appearance::UseLayoutFont(window);

    windowkit::ExposeWithRole(window, QAccessible::Dialog);
    windowkit::LeaveHiddenChildrenOut(window);
}

void FitLabelsToText(QWidget& window) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        const int needed = label->sizeHint().width();
        // Labels only grow: one 80 wide that needs 92 becomes 92, one that needs 60 stays at 80.
        if (needed > label->width())
            label->resize(needed, label->height());
    }
}

QColor ButtonFace() {
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

bool IsEscape(const QKeyEvent& event) {
    // Esc with a modifier, such as Shift+Esc, doesn't match and goes on to QDialog.
    return event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier;
}

} // namespace windowkit
