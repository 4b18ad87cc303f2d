/*
 * Finds the password for a server and keeps one that worked. Password takes it from input_ alone
 * when passwordFromInput_ is set; otherwise it tries the store, then the prompt. stored_ links the
 * two halves: it remembers what the store gave or was given, so that Accepted writes only a
 * password that differs from it.
 */
#include "app/console_credentials.h"

#include "platform/terminal.h"

#include <iostream>
#include <stdexcept>

ConsoleCredentials::ConsoleCredentials(desktop::SecretStore* store, bool passwordFromInput,
                                       std::istream& input, std::ostream& errors, Prompt prompt)
    : store_(store),
      passwordFromInput_(passwordFromInput),
      input_(input),
      errors_(errors),
      prompt_(std::move(prompt)) {}

std::optional<std::string> ConsoleCredentials::FromInput(bool refused) {
    // A script gives one password; asking it again would read its next input as one.
    if (refused || inputRead_)
        return std::nullopt;
    // Set before the read, so a read that fails at end of input counts as the one attempt too.
    inputRead_ = true;
    std::string line;
    if (!std::getline(input_, line))
        return std::nullopt;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<std::string> ConsoleCredentials::FromStore(const std::string& key) {
    if (!store_)
        return std::nullopt;
    try {
        stored_ = store_->Read(key);
    } catch (const std::runtime_error& error) {
        errors_ << error.what() << "\n";
        stored_.reset();
    }
    return stored_;
}

std::optional<std::string> ConsoleCredentials::Password(const std::string& server,
                                                        const std::string& user, bool refused) {
    if (passwordFromInput_)
        return FromInput(refused);
    if (!refused)
        if (std::optional<std::string> kept = FromStore(desktop::PasswordKey(server, user)))
            return kept;
    // After a refusal the kept password is forgotten: if "a" was refused and "b" typed, Accepted
    // finds stored_ empty, which equals no password, and writes "b".
    stored_.reset();
    const std::string question = "Password for " + user + " at " + server + ": ";
    return prompt_(refused ? "The password was refused. " + question : question);
}

void ConsoleCredentials::Accepted(const std::string& server, const std::string& user,
                                  const std::string& password) {
    // A script that gives the password keeps it where it likes; the user's typing is kept.
    if (!store_ || passwordFromInput_ || stored_ == password)
        return;
    try {
        store_->Write(desktop::PasswordKey(server, user), password);
        stored_ = password;
    } catch (const std::runtime_error& error) {
        errors_ << error.what() << "\n";
    }
}

// store_ is declared before credentials_, so it is built first and destroyed last; the raw pointer
// handed over here stays valid throughout, and may be null.
SystemConsoleCredentials::SystemConsoleCredentials(bool passwordFromInput)
    : store_(desktop::CreateSecretStore()),
      credentials_(store_.get(), passwordFromInput, std::cin, std::cerr, platform::ReadHiddenLine) {}
