#pragma once
// What the window tests share: their one-time set-up and the checks every modal window's
// layout passes.

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>
#include <string>

#include "appearance/appearance.h"
#include "tests/support/widgets.h"
#include "windowkit/alerts.h"

// Run once before a window test's cases: nothing is ever shown unasked, no sound plays (there
// is no sound device here, and the alerts' sound is not what these tests are about), and the
// layouts' faces are registered.
inline void SetUpWindowTests() {
    alerts::SetUnattended(true);
    alerts::PlaySound = [](const std::string&) {};
    appearance::RegisterFonts();
}

// A label stands at its designed place and height, at least as wide as designed, and wide
// enough for all of its text.
inline void VerifyLabelPlace(const QLabel& label, const QRect& design) {
    QCOMPARE(label.pos(), design.topLeft());
    QCOMPARE(label.height(), design.height());
    QVERIFY2(label.width() >= design.width(), qPrintable(label.objectName()));
    QVERIFY2(label.width() >= label.sizeHint().width(), qPrintable(label.objectName()));
}

// A window opens in the middle of the desktop, wherever it was before.
inline void VerifyOpensCentred(QWidget& window) {
    const QRect desktop = QGuiApplication::primaryScreen()->geometry();
    window.move(desktop.topLeft() + QPoint(3, 5));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.frameGeometry().center(), desktop.center());
    window.hide();
    window.move(desktop.topLeft() + QPoint(7, 2));
    window.show();
    QCOMPARE(window.frameGeometry().center(), desktop.center());
    window.hide();
}

// What every modal window is: it opens centred on the desktop (checked on a window of its own,
// built from the arguments), is fixed at its layout's size, has no frame, blocks the whole
// program and carries its caption.
template <class Window, class... Arguments>
void VerifyModalFrame(const Window& window, const QSize& size, const QString& caption,
                      const Arguments&... arguments) {
    {
        Window moved(arguments...);
        VerifyOpensCentred(moved);
    }
    QCOMPARE(window.size(), size);
    QCOMPARE(window.minimumSize(), size);
    QCOMPARE(window.maximumSize(), size);
    QVERIFY(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window.windowTitle(), caption);
    QCOMPARE(window.windowModality(), Qt::ApplicationModal);
}
