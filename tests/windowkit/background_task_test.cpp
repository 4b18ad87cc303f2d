// Long work on a worker thread: the GUI thread's events turn while it runs, its exceptions come
// back, its questions are asked on the GUI thread, and Cancel reaches it.

#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <stdexcept>
#include <vector>

#include "windowkit/alerts.h"
#include "windowkit/background_task.h"

namespace {

// Bounds every wait of a work on the GUI thread: a fault fails the case instead of hanging it.
constexpr int kPatienceMs = 10'000;

QThread* GuiThread() {
    return QCoreApplication::instance()->thread();
}

} // namespace

class BackgroundTaskTest : public QObject {
    Q_OBJECT

    std::unique_ptr<alerts::Prompter> prompter_;

private Q_SLOTS:
    void init() {
        prompter_ = std::make_unique<alerts::Prompter>([](const std::string&) {});
        prompter_->SetUnattended(true);
    }

    // The work waits for three ticks of a timer on the GUI thread: they only come while the
    // GUI thread turns its event loop.
    void theGuiThreadTurnsWhileTheWorkRuns() {
        QSemaphore ticked;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [&] {
            ++ticks;
            ticked.release();
        });
        timer.start();
        QThread* workThread = nullptr;
        bool allTicks = false;
        windowkit::BackgroundTask task;
        task.Run([&](windowkit::TaskControl&) {
            workThread = QThread::currentThread();
            allTicks = ticked.tryAcquire(3, kPatienceMs);
        });
        QVERIFY(allTicks);
        QVERIFY(ticks >= 3);
        QVERIFY(workThread != nullptr && workThread != GuiThread());
        QVERIFY(!task.Running());
    }

    void whatTheWorkThrowsComesOutOfRunAndTheGuardShowsIt_data() {
        QTest::addColumn<bool>("silent");
        QTest::newRow("error") << false;
        QTest::newRow("silent abort") << true;
    }
    void whatTheWorkThrowsComesOutOfRunAndTheGuardShowsIt() {
        QFETCH(bool, silent);
        windowkit::BackgroundTask task;
        QThread* guardThread = nullptr;
        alerts::Guard(*prompter_, [&] {
            guardThread = QThread::currentThread();
            task.Run([silent](windowkit::TaskControl&) {
                if (silent)
                    alerts::Abort();
                throw std::runtime_error("Cannot read \"/media/book.vcf\".");
            });
        });
        QCOMPARE(guardThread, GuiThread());
        QCOMPARE(prompter_->lastShown().exceptionCount, silent ? 0 : 1);
        if (!silent)
            QCOMPARE(prompter_->lastShown().exceptionMessage,
                     std::string("Cannot read \"/media/book.vcf\"."));
        // The task runs again after a failure.
        bool ranAgain = false;
        task.Run([&](windowkit::TaskControl&) { ranAgain = true; });
        QVERIFY(ranAgain);
    }

    // A question from the work is asked on the GUI thread, answered there from the answer a
    // test queued on the prompter, and the answer goes back to the work.
    void aQuestionIsAskedOnTheGuiThread() {
        prompter_->SetNextAnswer(alerts::AlertAnswer::Yes);
        prompter_->SetNextChoice(1);
        QThread* askedOn = nullptr;
        alerts::AlertAnswer answer = alerts::AlertAnswer::None;
        std::optional<std::size_t> choice;
        windowkit::BackgroundTask task;
        task.Run([&](windowkit::TaskControl&) {
            answer = windowkit::OnGuiThread([&] {
                askedOn = QThread::currentThread();
                return prompter_->ShowAlert("Remove 2 cards?", alerts::AlertType::Warning,
                                            alerts::AlertButtons::YesNo, "Kinfolio");
            });
            choice = windowkit::OnGuiThread(
                [&] { return prompter_->ChooseItem("Kinfolio", "Sync with:", {"a", "b"}); });
        });
        QCOMPARE(askedOn, GuiThread());
        QCOMPARE(answer, alerts::AlertAnswer::Yes);
        QCOMPARE(choice, std::optional<std::size_t>(1));
        QCOMPARE(prompter_->lastShown().alertText, std::string("Remove 2 cards?"));
        QCOMPARE(prompter_->lastShown().unansweredCount, 0);
    }

    // What a question throws on the GUI thread is thrown on the work's.
    void whatAQuestionThrowsReachesTheWork() {
        std::string caught;
        windowkit::BackgroundTask task;
        task.Run([&](windowkit::TaskControl&) {
            try {
                windowkit::OnGuiThread([] { throw std::runtime_error("no answer"); });
            } catch (const std::runtime_error& error) {
                caught = error.what();
            }
        });
        QCOMPARE(caught, std::string("no answer"));
        // Called on the GUI thread itself, the question is simply asked.
        QCOMPARE(windowkit::OnGuiThread([] { return QThread::currentThread(); }), GuiThread());
    }

    // A step watcher sees every step, the work waiting for it: Cancel pressed at the third step
    // stops the work there.
    void cancelAtAWatchedStepStopsTheWorkThere() {
        std::vector<std::size_t> shown;
        windowkit::BackgroundTask task(
            [&](std::size_t done, std::size_t) { shown.push_back(done); });
        task.WatchSteps([&](std::size_t done, std::size_t) {
            if (done == 3)
                task.Cancel();
        });
        std::size_t stoppedAt = 0;
        task.Run([&](windowkit::TaskControl& control) {
            for (std::size_t step = 1; step <= 10; ++step) {
                stoppedAt = step;
                if (!control.Progress(step, 10))
                    break;
            }
        });
        QCOMPARE(stoppedAt, std::size_t(3));
        QCOMPARE(shown, (std::vector<std::size_t>{1, 2, 3}));
        // The next run starts without the last one's Cancel.
        bool cancelled = true;
        task.WatchSteps({});
        task.Run([&](windowkit::TaskControl& control) { cancelled = control.Cancelled(); });
        QVERIFY(!cancelled);
    }

    // Cancel pressed on the GUI thread while the work runs reaches its cancel check, and the
    // progress it reported meanwhile was shown on the GUI thread.
    void cancelFromTheGuiThreadReachesTheWork() {
        std::size_t lastShown = 0;
        QThread* shownOn = nullptr;
        QSemaphore pressed;
        windowkit::BackgroundTask task([&](std::size_t done, std::size_t) {
            lastShown = done;
            shownOn = QThread::currentThread();
            task.Cancel();
            pressed.release();
        });
        bool before = true;
        bool sawCancel = false;
        task.Run([&](windowkit::TaskControl& control) {
            const std::function<bool()> cancelled = control.CancelCheck();
            before = cancelled();
            control.Progress(1, 2);
            sawCancel = pressed.tryAcquire(1, kPatienceMs) && cancelled() &&
                        !control.Progress(2, 2);
        });
        QVERIFY(!before);
        QVERIFY(sawCancel);
        QCOMPARE(shownOn, GuiThread());
        QVERIFY(lastShown >= 1);
    }
};

QTEST_MAIN(BackgroundTaskTest)
#include "background_task_test.moc"
