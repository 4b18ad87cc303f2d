#pragma once
// Acting on a modal window from inside its own modal loop, without sleeping: the action runs
// as soon as a new modal window is the active one. This is how tests reach the windows the
// program creates, runs and destroys itself.

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

// The actions still waiting for their window.
inline QList<QPointer<QTimer>>& PendingModalActions() {
    static QList<QPointer<QTimer>> pending;
    return pending;
}

// Drops the actions whose window never came; returns how many there were.
inline int CancelModalActions() {
    int waiting = 0;
    for (const QPointer<QTimer>& timer : PendingModalActions()) {
        if (timer && timer->isActive()) {
            ++waiting;
            timer->stop();
        }
        if (timer)
            timer->deleteLater();
    }
    PendingModalActions().clear();
    return waiting;
}

// Runs action(window) once a modal window other than the one active now has opened. The
// check runs from the event loop (which the modal window's exec() keeps turning).
inline void OnNextModal(std::function<void(QWidget*)> action) {
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, before, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == before.data() || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    PendingModalActions() << timer;
    timer->start();
}
