#pragma once
// The scheme picture a skinned window shows in Image1, for every scheme name and for names
// that match none.

#include <QLabel>
#include <QPixmap>
#include <QtTest>

#include "appearance/appearance.h"

inline void AddSchemeRows() {
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<bool>("matches");
    for (const char* scheme : {"Blue", "Pink", "Green", "Silver"})
        QTest::newRow(scheme) << QString::fromLatin1(scheme) << true;
    // Letter case counts, and an unknown or empty name shows no picture.
    QTest::newRow("lower case") << QStringLiteral("pink") << false;
    QTest::newRow("unknown") << QStringLiteral("Purple") << false;
    QTest::newRow("empty") << QString() << false;
}

// Builds a Window under the row's scheme, chosen in chosen, and checks its Image1 against the
// resource picture ":/pictures/<Scheme><role>.jpg"; the holders stay hidden and disabled. The
// window is made from its prompter, the scheme and the rest it is handed (a contacts folder).
template <class Window, class Prompter, class... Services>
void VerifySchemePicture(const QString& role, const QSize& size, Prompter& prompter,
                         appearance::SchemeChoice& chosen, Services&... services) {
    QFETCH(QString, scheme);
    QFETCH(bool, matches);
    chosen.name = scheme.toStdString();
    Window window(prompter, chosen, services...);
    auto* image = window.template findChild<QLabel*>(QStringLiteral("Image1"));
    QVERIFY(image != nullptr);
    QCOMPARE(image->geometry(), QRect(QPoint(0, 0), size));
    QVERIFY(image->isVisibleTo(&window));
    // Beneath every other control: created, and so stacked, before all of them.
    const QObjectList children = window.children();
    const qsizetype imageAt = children.indexOf(image);
    for (qsizetype i = 0; i < children.size(); ++i) {
        auto* control = qobject_cast<QWidget*>(children[i]);
        if (control == nullptr || control == image || !control->isVisibleTo(&window))
            continue;
        QVERIFY2(i > imageAt, qPrintable(control->objectName()));
    }
    for (const char* holderName : {"Blue", "Pink", "Green", "Silver"}) {
        auto* holder = window.template findChild<QLabel*>(QString::fromLatin1(holderName));
        QVERIFY2(holder != nullptr, holderName);
        QVERIFY(!holder->isVisibleTo(&window));
        QVERIFY(!holder->isEnabled());
        // Only the picture shown is decoded with the window; the others wait until needed.
        QCOMPARE(holder->pixmap().isNull(), !matches || scheme != QLatin1String(holderName));
        const QPixmap carried = appearance::HolderPicture(*holder);
        QCOMPARE(carried.size(), size);
        QCOMPARE(carried.toImage(),
                 QImage(QStringLiteral(":/pictures/%1%2.jpg").arg(holderName, role)));
        QVERIFY(!holder->pixmap().isNull());
    }
    if (!matches) {
        QVERIFY(image->pixmap().isNull());
        return;
    }
    const QImage expected(QStringLiteral(":/pictures/%1%2.jpg").arg(scheme, role));
    QVERIFY(!expected.isNull());
    QCOMPARE(expected.size(), size);
    QCOMPARE(image->pixmap().toImage().convertToFormat(expected.format()), expected);
}
