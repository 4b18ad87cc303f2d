#pragma once
// The program's alert dialog, its exception display and the guard every event handler runs
// through, so that no exception ever unwinds through Qt's own frames.
//
// Tests answer dialogs without sleeping: they queue the answer on their own prompter before
// the action that shows one.

#include <deque>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "windowkit/modal.h"

class QDialog;
class QFileDialog;

namespace alerts {

enum class AlertType { Warning, Error };

// The buttons an alert offers. ReplaceSkipCancel asks what to do about things already there:
// "&Replace" answers kReplace, "&Skip" kSkip, "Cancel" (and Esc) Cancel.
enum class AlertButtons { Ok, YesNo, ReplaceSkipCancel };

// The button that closed an alert, or Cancel when it was closed from its title bar: the
// modal results the alert returns (Yes 6, No 7, OK 1, Cancel 2).
using AlertAnswer = windowkit::ModalResult;
inline constexpr AlertAnswer kReplace = AlertAnswer::Yes;
inline constexpr AlertAnswer kSkip = AlertAnswer::No;

// Builds the message dialog of an alert, not yet shown: the type's icon, the text and the
// buttons in the standard order with their standard captions (object names "Yes", "No",
// "OK"; "Replace", "Skip", "Cancel" for ReplaceSkipCancel, whose default is Skip). The caller sets it up, runs it and deletes it.
QDialog* CreateMessageDialog(const std::string& text, AlertType type, AlertButtons buttons);

// Raised by a handler that stops without a message; never shown.
struct SilentAbort {};
[[noreturn]] void Abort();

// The text and caption of the last alert and of the last exception a prompter showed.
struct LastShown {
    std::string alertText, alertCaption, exceptionMessage;
    AlertButtons alertButtons = AlertButtons::Ok;
    AlertType alertType = AlertType::Warning;
    int alertCount = 0, exceptionCount = 0;
    // Alerts that found neither a queued answer nor a user (unattended).
    int unansweredCount = 0;
    // The last file dialog: title, filters, the file name offered and the first folder.
    std::string fileDialogTitle, fileDialogFilter, fileDialogFile, fileDialogDirectory;
    int fileDialogCount = 0;
    // The last list to choose from: its question and its items.
    std::string choiceLabel;
    std::vector<std::string> choiceItems;
    int choiceCount = 0;
};

// What asks the user the windows' questions and tells them the windows' messages: alerts, the
// exception display and the file dialogs. The program's entry makes one and hands it to every
// window; a test makes its own and answers in advance, without a dialog ever being shown.
class Prompter {
public:
    using SoundPlayer = std::function<void(const std::string& alias)>;

    // Alerts play the system's sound (desktop::PlaySystemSound).
    Prompter();
    // Alerts start their sound through playSound.
    explicit Prompter(SoundPlayer playSound);

    // Shows the alert (caption, centred on the desktop, white, with the warning sound) and
    // returns the answer. Text is 8-bit.
    AlertAnswer ShowAlert(const std::string& text, AlertType type, AlertButtons buttons,
                          const std::string& caption);

    // Shows an error in the application's exception display (a message box naming the file).
    void ShowException(const std::exception& error);

    // Runs a file dialog modally: the chosen path, or nothing when the user cancelled.
    std::optional<std::string> RunFileDialog(QFileDialog& dialog);

    // Runs an open dialog of several files modally: the chosen paths, or nothing when the
    // user cancelled.
    std::optional<std::vector<std::string>> RunFilesDialog(QFileDialog& dialog);

    // Asks for one of items in a list (caption, the question above it): the index chosen, or
    // nothing when the user cancelled.
    std::optional<std::size_t> ChooseItem(const std::string& caption, const std::string& label,
                                          const std::vector<std::string>& items);

    // ---- Answers given in advance ----------------------------------------------------------
    // Queues the result of the next alert: it is recorded but not shown (its sound plays).
    void SetNextAnswer(AlertAnswer answer);
    // Queues the answer of the next file dialog: the path confirmed, or nothing for Cancel.
    // The dialog is recorded but not shown.
    void SetNextFileName(std::optional<std::string> path);
    // Queues the answer of the next dialog of several files: the paths chosen, or nothing
    // for Cancel.
    void SetNextFileNames(std::optional<std::vector<std::string>> paths);
    // Queues the answer of the next list to choose from: the index, or nothing for Cancel.
    void SetNextChoice(std::optional<std::size_t> index);
    // With unattended on, nothing is ever shown: an alert without a queued answer returns
    // Cancel and counts as unanswered, a file dialog without one is cancelled, errors are
    // only recorded.
    void SetUnattended(bool on) { unattended_ = on; }
    // Drops every queued answer.
    void ClearQueuedAnswers();
    // What this prompter showed last.
    LastShown& lastShown() { return shown_; }

private:
    void RecordFileDialog(const QFileDialog& dialog, bool offersFile);

    SoundPlayer playSound_;
    std::deque<AlertAnswer> queuedAnswers_;
    std::deque<std::optional<std::string>> queuedFileNames_;
    std::deque<std::optional<std::vector<std::string>>> queuedFileLists_;
    std::deque<std::optional<std::size_t>> queuedChoices_;
    bool unattended_ = false;
    LastShown shown_;
};

// Runs a handler; any exception is caught here and handed to the prompter's exception
// display.
void Guard(Prompter& prompter, const std::function<void()>& handler);

} // namespace alerts
