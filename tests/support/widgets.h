#pragma once
// Finding a window's controls by their layout names, and pressing buttons as a user does.

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <QtTest>

// The window's control of that class and object name; a test can't go on without it.
template <class Control> Control* Find(QWidget& window, const char* name) {
    auto* control = window.findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr)
        qFatal("no %s %s", Control::staticMetaObject.className(), name);
    return control;
}

inline QPushButton* Button(QWidget& window, const char* name) {
    return Find<QPushButton>(window, name);
}

// Clicks the push button of that name as the user does.
inline void ClickButton(QWidget& window, const char* name) {
    QTest::mouseClick(Button(window, name), Qt::LeftButton);
}
