#pragma once

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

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
