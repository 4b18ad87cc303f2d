/*
 * Answers the questions a sync asks, from the command line's options where they settle the matter
 * and from the user where they do not. With passwordFromInput set, only GivenPassword can yield a
 * password; without it, only AskPassword can, through prompt_. The password line and the removal
 * answer come from the same input_, so each read takes the next line of it.
 */
#include "app/console_asker.h"

#include <istream>
#include <ostream>

namespace app {

ConsoleAsker::ConsoleAsker(ConsoleAnswers answers, std::istream& input, std::ostream& errors,
                           Prompt prompt, bool inputIsTerminal)
    : answers_(answers),
      input_(input),
      errors_(errors),
      prompt_(std::move(prompt)),
      inputIsTerminal_(inputIsTerminal) {}

void ConsoleAsker::PrintError(const std::string& text) {
    errors_ << "kinfolio: " << text << "\n";
    errors_.flush();
}

// Several address books and none named: the user names one with --address-book.
std::optional<std::size_t> ConsoleAsker::ChooseAddressBook(const std::vector<std::string>& names) {
    // The names follow one to a line, indented by two spaces, and the whole list goes out as a
    // single error.
    std::string text = "the server has several address books; name one with --address-book:";
    for (const std::string& name : names)
        text += "\n  " + name;
    PrintError(text);
    return std::nullopt;
}

std::optional<std::string> ConsoleAsker::GivenPassword() {
    if (!answers_.passwordFromInput)
        return std::nullopt;
    std::string line;
    if (!std::getline(input_, line))
        return std::nullopt;
    // getline drops the \n but keeps the \r of a CRLF line: "secret\r" becomes "secret". An empty
    // line is an empty password, not a missing one.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<std::string> ConsoleAsker::AskPassword(const std::string& server,
                                                     const std::string& user, bool refused) {
    // A script gives one password; asking it again would read its next input as one.
    if (answers_.passwordFromInput)
        return std::nullopt;
    const std::string question = "Password for " + user + " at " + server + ": ";
    return prompt_(refused ? "The password was refused. " + question : question);
}

// Asked on a terminal; elsewhere only --yes says yes.
bool ConsoleAsker::ConfirmRemoval(const std::string& question) {
    if (answers_.yes)
        return true;
    if (!inputIsTerminal_) {
        PrintError(question + " No terminal to answer on: give --yes to remove them.");
        return false;
    }
    errors_ << question << " [y/N] ";
    errors_.flush();
    std::string answer;
    // At end of input answer stays empty, which counts as no, as does everything but the three
    // accepted spellings; "Yes" is a no too.
    std::getline(input_, answer);
    return answer == "y" || answer == "Y" || answer == "yes";
}

std::optional<store::ExistingCards> ConsoleAsker::ChooseExistingCards(const std::string&) {
    return answers_.replace ? store::ExistingCards::Replace : store::ExistingCards::Skip;
}

void ConsoleAsker::Warn(const std::string& text) {
    errors_ << text << "\n";
}

} // namespace app
