#include "windowkit/background_task.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <stdexcept>

namespace windowkit {

namespace detail {

bool OnGuiThreadNow() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

void CallOnGuiThread(const std::function<void()>& call) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), call, Qt::BlockingQueuedConnection);
}

} // namespace detail

bool TaskControl::Progress(std::size_t done, std::size_t total) {
    done_.store(done, std::memory_order_relaxed);
    total_.store(total, std::memory_order_relaxed);
    if (watch_) {
        OnGuiThread([this, done, total] {
            if (show_)
                show_(done, total);
            watch_(done, total);
        });
    } else if (show_ && !showQueued_.exchange(true)) {
        // One showing queued at a time: a fast engine is not to flood the GUI thread.
        QMetaObject::invokeMethod(context_, [this] { ShowLatest(); }, Qt::QueuedConnection);
    }
    return !Cancelled();
}

void TaskControl::ShowLatest() {
    showQueued_.store(false);
    show_(done_.load(std::memory_order_relaxed), total_.load(std::memory_order_relaxed));
}

BackgroundTask::BackgroundTask(ShowProgress show) : context_(std::make_unique<QObject>()) {
    control_.context_ = context_.get();
    control_.show_ = std::move(show);
}

BackgroundTask::~BackgroundTask() = default;

void BackgroundTask::Run(const Work& work) {
    if (running_)
        throw std::logic_error("a background task runs one work at a time");
    running_ = true;
    control_.cancelled_.store(false);
    std::exception_ptr error;
    const std::unique_ptr<QThread> worker(QThread::create([this, &work, &error] {
        try {
            work(control_);
        } catch (...) {
            error = std::current_exception();
        }
    }));
    QEventLoop waiting;
    QObject::connect(worker.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    worker->start();
    waiting.exec();
    // The loop also ends when the application quits; the work is then told to stop, since the
    // events that would carry its questions no longer turn.
    if (!worker->isFinished())
        Cancel();
    worker->wait();
    // A showing still queued would come after the caller has moved on.
    QCoreApplication::removePostedEvents(context_.get(), QEvent::MetaCall);
    control_.showQueued_.store(false);
    running_ = false;
    if (error)
        std::rethrow_exception(error);
}

void BackgroundTask::Cancel() {
    control_.cancelled_.store(true);
}

} // namespace windowkit
