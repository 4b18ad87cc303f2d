/*
 * Gives dialogs their shared look and offers small helpers for label widths, centring, the button
 * colour and the Esc key. The functions keep no state and change only the window they are given.
 */
#include "windows/window_frame.h"

#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QScreen>

namespace windows {

void SetUpModalWindow(QDialog& window, const QColor& background) {
    window.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    window.setWindowModality(Qt::ApplicationModal);
    // Freezes the current size, so the layout must have sized the window before this call.
    window.setFixedSize(window.size());

    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, background);
    window.setPalette(palette);
    window.setAutoFillBackground(true);

    QFont font = window.font();
    font.setPixelSize(11);
    window.setFont(font);
}

void FitLabelsToText(QWidget& window) {
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (label->text().isEmpty())
            continue;
        // The hint depends on the label's font, so the window's font has to be set before labels
        // are measured. Labels only grow, to the right.
        const int needed = label->sizeHint().width();
        if (needed > label->width())
            label->resize(needed, label->height());
    }
}

void CentreOnDesktop(QWidget& window) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect desktop = screen->geometry();
    QRect frame = window.frameGeometry();
    // On a 1920 by 1080 desktop at 0,0 a 400 by 300 frame lands at 760,390.
    frame.moveCenter(desktop.center());
    window.move(frame.topLeft());
}

QColor ButtonFace() {
    return QApplication::palette().color(QPalette::Active, QPalette::Button);
}

// Esc with a modifier, such as Shift+Esc, doesn't count.
bool IsEscape(const QKeyEvent& event) {
    return event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier;
}

} // namespace windows
