#pragma once
// Long work started from a window: the work runs on a worker thread while the GUI thread
// waits for it in an ordinary event loop, as a modal dialog's exec does, so that the windows
// repaint and Cancel can be clicked. The engines stay synchronous, as the command line wants
// them: they read the cancel flag through their progress callbacks. What the work asks the
// user goes back to the GUI thread as a blocking call (OnGuiThread), and what it throws comes
// out of Run on the GUI thread, where the handler's alerts::Guard shows it.

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class QObject;

namespace windowkit {

namespace detail {
bool OnGuiThreadNow();
// Runs call on the GUI thread and waits for it; call catches everything itself.
void CallOnGuiThread(const std::function<void()>& call);
} // namespace detail

// Runs question on the GUI thread and returns what it returns (or throws what it throws):
// directly where called there, through a blocking queued call from a worker. The GUI thread
// must be turning its event loop meanwhile, as it is while BackgroundTask::Run waits.
template <class Function> auto OnGuiThread(Function&& question) -> std::invoke_result_t<Function&> {
    using Result = std::invoke_result_t<Function&>;
    if (detail::OnGuiThreadNow())
        return question();
    std::exception_ptr error;
    if constexpr (std::is_void_v<Result>) {
        detail::CallOnGuiThread([&] {
            try {
                question();
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
    } else {
        std::optional<Result> result;
        detail::CallOnGuiThread([&] {
            try {
                result.emplace(question());
            } catch (...) {
                error = std::current_exception();
            }
        });
        if (error)
            std::rethrow_exception(error);
        return std::move(*result);
    }
}

// What the work gets: the cancel flag and where its progress goes.
class TaskControl {
public:
    // True once the user asked to stop.
    bool Cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }
    // A check to hand to the engines and the HTTP transport, valid while the task lives.
    std::function<bool()> CancelCheck() const {
        return [this] { return Cancelled(); };
    }
    // Tells the display how far the work has come (shown on the GUI thread, the latest only);
    // false once cancelled, as the engines' progress callbacks want it.
    bool Progress(std::size_t done, std::size_t total);

private:
    friend class BackgroundTask;
    using Show = std::function<void(std::size_t done, std::size_t total)>;

    void ShowLatest();

    std::atomic<bool> cancelled_{false};
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    // A showing of the latest progress is queued on the GUI thread already.
    std::atomic<bool> showQueued_{false};
    QObject* context_ = nullptr;
    Show show_;
    Show watch_;
};

class BackgroundTask {
public:
    using Work = std::function<void(TaskControl& control)>;
    // Called on the GUI thread with the work's progress.
    using ShowProgress = std::function<void(std::size_t done, std::size_t total)>;

    // show: where the progress goes (a progress bar, a progress dialog); none: nowhere.
    explicit BackgroundTask(ShowProgress show = {});
    ~BackgroundTask();
    BackgroundTask(const BackgroundTask&) = delete;
    BackgroundTask& operator=(const BackgroundTask&) = delete;

    // Runs work on a worker thread of its own and returns once it has ended, the GUI
    // thread's events turning meanwhile; what work threw is thrown again here. One work at a
    // time.
    void Run(const Work& work);

    // Asks the work under way to stop (Cancel): its progress callbacks say false from now on.
    void Cancel();
    bool Running() const { return running_; }

    // Tells watch of every step of the work, the work waiting on the GUI thread until watch
    // returns (a test presses Cancel at a step through it); empty: the progress is shown as it
    // comes, without holding the work up.
    void WatchSteps(ShowProgress watch) { control_.watch_ = std::move(watch); }

private:
    std::unique_ptr<QObject> context_;
    TaskControl control_;
    bool running_ = false;
};

} // namespace windowkit
