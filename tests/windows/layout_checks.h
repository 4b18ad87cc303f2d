#pragma once

#include <QLabel>
#include <QtTest>

// A label stands at its designed place and height, at least as wide as designed, and wide
// enough for all of its text.
inline void VerifyLabelPlace(const QLabel& label, const QRect& design) {
    QCOMPARE(label.pos(), design.topLeft());
    QCOMPARE(label.height(), design.height());
    QVERIFY2(label.width() >= design.width(), qPrintable(label.objectName()));
    QVERIFY2(label.width() >= label.sizeHint().width(), qPrintable(label.objectName()));
}
