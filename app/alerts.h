#pragma once
// The program's alert dialog, its exception display and the guard every event handler runs
// through, so that no exception ever unwinds through Qt's own frames.
//
// Tests answer dialogs without sleeping: queue the answer before the action that shows one.

#include <exception>
#include <functional>
#include <optional>
#include <string>

class QDialog;
class QFileDialog;
class QString;
class QWidget;

namespace alerts {

// Modal results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;

enum class AlertType { Warning, Error };

// Button sets.
enum AlertButtons : int { mbYes = 1, mbNo = 2, mbOK = 4 };

// Shows the alert (caption, centred on the desktop, white, with the warning sound) and
// returns 6, 7, 1, or 2 when it was closed from its title bar. Text is 8-bit.
int ShowAlert(const std::string& text, AlertType type, int buttons, const std::string& caption);

// Builds the message dialog of an alert, not yet shown: the type's icon, the text and the
// buttons in the standard order with their standard captions (object names "Yes", "No",
// "OK"). The caller sets it up, runs it and deletes it.
QDialog* CreateMessageDialog(const std::string& text, AlertType type, int buttons);

// Runs a window modally and then hands the keyboard back to handBackTo (by default its owner,
// or the window active when it opened): without a window manager nobody else does.
int ExecModal(QDialog& dialog, QWidget* handBackTo = nullptr);

// Raised by a handler that stops without a message; never shown.
struct SilentAbort {};
[[noreturn]] void Abort();

// Shows an error in the application's exception display (a message box naming the file).
void ShowException(const std::exception& error);

// Runs a handler; any exception is caught here and handed to the exception display.
void Guard(const std::function<void()>& handler);

// Runs a file dialog modally: the chosen path, or nothing when the user cancelled. A queued
// file name answers it instead of the user.
std::optional<std::string> RunFileDialog(QFileDialog& dialog);

// The sound each alert starts as it opens (platform::PlaySystemSound); tests record it here.
extern std::function<void(const std::string& alias)> PlaySound;

// ---- For tests ----------------------------------------------------------------------------
// Queues the result of the next alert: it is recorded but not shown.
void SetNextAnswer(int result);
// Queues the answer of the next file dialog: the path confirmed, or nothing for Cancel. The
// dialog is recorded but not shown.
void SetNextFileName(std::optional<std::string> path);
// With unattended on, nothing is ever shown: an alert without a queued answer returns 2 and
// counts as unanswered, a file dialog without one is cancelled, errors are only recorded.
void SetUnattended(bool on);
// Drops every queued answer.
void ClearQueuedAnswers();
// The text and caption of the last alert and of the last exception shown.
struct LastShown {
    std::string alertText, alertCaption, exceptionMessage;
    int alertButtons = 0;
    AlertType alertType = AlertType::Warning;
    int alertCount = 0, exceptionCount = 0;
    // Alerts that found neither a queued answer nor a user (unattended).
    int unansweredCount = 0;
    // The last file dialog: title, filters, the file name offered and the first folder.
    std::string fileDialogTitle, fileDialogFilter, fileDialogFile, fileDialogDirectory;
    int fileDialogCount = 0;
};
LastShown& lastShown();

} // namespace alerts
