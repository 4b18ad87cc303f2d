#pragma once
// The Sync window's side of a sync (contactsync::SyncAsker): its questions as alerts and the
// address book chosen from a list, through the prompter on the GUI thread (from the sync's
// worker as blocking calls); the password typed in the window, or none (the user types
// another); the problems that do not stop a sync kept for the window's summary.

#include <string>
#include <vector>

#include "sync/sync_asker.h"
#include "windowkit/alerts.h"

class WindowSyncAsker final : public contactsync::SyncAsker {
public:
    // typed: the window's password field, empty where nothing was typed.
    WindowSyncAsker(alerts::Prompter& prompter, std::string typed)
        : prompter_(prompter), typed_(std::move(typed)) {}

    std::optional<std::size_t> ChooseAddressBook(const std::vector<std::string>& names) override;
    std::optional<std::string> GivenPassword() override;
    std::optional<std::string> AskPassword(const std::string& server, const std::string& user,
                                           bool refused) override;
    bool ConfirmRemoval(const std::string& question) override;
    std::optional<store::ExistingCards> ChooseExistingCards(const std::string& question) override;
    void Warn(const std::string& text) override { warnings_.push_back(text); }

    // What Warn was told, a line each; read once the sync's work has ended.
    std::string Warnings() const;

    // The caption of the window's alerts and lists.
    static constexpr const char* kCaption = "Kinfolio - Sync with Address Book";

private:
    alerts::Prompter& prompter_;
    std::string typed_;
    std::vector<std::string> warnings_;
};
