/*
 * Centres a window by its frame, title bar and borders included, because move() places the frame's
 * corner, not the contents'.
 */
#include "windowkit/desktop_centre.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace windowkit {

void CentreOnDesktop(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->geometry().center());
    window.move(frame.topLeft());
}

} // namespace windowkit
