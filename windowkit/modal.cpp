/*
 * Runs a window's own event loop and then reactivates the window beneath it. The value given to
 * EndModal becomes the dialog code that RunModal returns.
 */
#include "windowkit/modal.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace windowkit {

int RunModal(QDialog& window, QWidget* handBackTo) {
    // Chosen before exec(), because afterwards ActiveOwner() could name another window. The
    // QPointer turns null if the owner is destroyed during the run.
    const QPointer<QWidget> owner = handBackTo              ? handBackTo
                                    : window.parentWidget() ? window.parentWidget()
                                                            : ActiveOwner();
    const int result = window.exec();
    if (owner && owner->isVisible()) {
        owner->raise();
        owner->activateWindow();
    }
    return result;
}

void EndModal(QDialog& window, ModalResult result) {
    window.done(static_cast<int>(result));
}

QWidget* ActiveOwner() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

} // namespace windowkit
