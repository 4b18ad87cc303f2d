/*
 * Answers the questions of a sync session on the window's behalf. Those that need the user are
 * shown on the GUI thread, since the session may be running on the worker; the password comes from
 * what was typed beforehand. Warnings are collected and handed over as one text.
 */
#include "windows/window_sync_asker.h"

#include "windowkit/background_task.h"

std::optional<std::size_t> WindowSyncAsker::ChooseAddressBook(const std::vector<std::string>& names) {
    // The names are captured by reference, which holds because the call returns only with the
    // answer.
    return windowkit::OnGuiThread([this, &names] {
        return prompter_.ChooseItem(kCaption, "The server has several address books. Sync with:",
                                    names);
    });
}

std::optional<std::string> WindowSyncAsker::GivenPassword() {
    // An empty field counts as no password given.
    if (typed_.empty())
        return std::nullopt;
    return typed_;
}

std::optional<std::string> WindowSyncAsker::AskPassword(const std::string&, const std::string&,
                                                        bool) {
    // The window asks nothing while it syncs: the user types the password in its field.
    return std::nullopt;
}

bool WindowSyncAsker::ConfirmRemoval(const std::string& question) {
    return windowkit::OnGuiThread([this, &question] {
        return prompter_.ShowAlert(question, alerts::AlertType::Warning,
                                   alerts::AlertButtons::YesNo, kCaption) == alerts::AlertAnswer::Yes;
    });
}

std::optional<store::ExistingCards> WindowSyncAsker::ChooseExistingCards(const std::string& question) {
    const alerts::AlertAnswer answer = windowkit::OnGuiThread([this, &question] {
        return prompter_.ShowAlert(question, alerts::AlertType::Warning,
                                   alerts::AlertButtons::ReplaceSkipCancel, kCaption);
    });
    if (answer == alerts::kReplace)
        return store::ExistingCards::Replace;
    if (answer == alerts::kSkip)
        return store::ExistingCards::Skip;
    // Any other answer, Cancel included, is no choice, and syncClicked then gives up before
    // changing anything.
    return std::nullopt;
}

std::string WindowSyncAsker::Warnings() const {
    std::string text;
    // Each warning ends its own line, so checkClicked can append its text directly.
    for (const std::string& warning : warnings_)
        text += warning + "\n";
    return text;
}
