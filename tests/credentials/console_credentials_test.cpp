// The command line's passwords, through the sync's one credentials path and the command line's
// asker: which of the secret store, standard input and the prompt is asked when, and what is
// kept.

#include "app/console_asker.h"
#include "sync/session_credentials.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>

namespace {

// Drives SessionCredentials together with a ConsoleAsker, with memory and string streams in place
// of the real secret store, standard input and terminal. A case calls Password, with true as its
// last argument once the server has refused an answer, and in most cases then Accepted, the point
// where a password may be written to the store. What came of it is read from the store's counters,
// the recorded prompts and the error stream.
const std::string kServer = "https://dav.example.com";
// User, "@" and server, spelled out so that a change in how the key is formed makes these cases
// fail.
const std::string kKey = "alice@https://dav.example.com";

class MemoryStore : public contactsync::PasswordStore {
public:
    std::optional<std::string> Read(const std::string& key) override {
        // Counted before the throw, so a failed try counts too.
        ++reads;
        if (broken)
            throw std::runtime_error("The desktop's secret store can't read: no Secret Service");
        const auto found = secrets.find(key);
        // A missing key is nullopt, while a store that can't be read throws: the two take
        // different paths in the code under test.
        return found == secrets.end() ? std::nullopt : std::optional(found->second);
    }
    void Write(const std::string& key, const std::string& secret) override {
        ++writes;
        if (broken)
            throw std::runtime_error("The desktop's secret store can't keep: no Secret Service");
        secrets[key] = secret;
    }

    std::map<std::string, std::string> secrets;
    bool broken = false;
    int reads = 0;
    int writes = 0;
};

// Members are built in the order declared: the asker takes input and errors, and credentials takes
// the asker, so both must stay below what they use. The prompt function holds this, so a Console
// must stay where it was built.
struct Console {
    explicit Console(bool fromInput, std::string inputText = "",
                     contactsync::PasswordStore* store = nullptr)
        : input(std::move(inputText)),
          asker({false, false, fromInput}, input, errors,
                [this](const std::string& prompt) {
                    prompts.push_back(prompt);
                    return typed;
                },
                true),
          credentials(asker.Passwords(store), asker) {}
    std::istringstream input;
    std::ostringstream errors;
    std::vector<std::string> prompts;
    // Looked up at each prompt, so a case can change it after construction; nullopt is a prompt
    // that yields nothing.
    std::optional<std::string> typed = "typed";
    app::ConsoleAsker asker;
    contactsync::SessionCredentials credentials;
};

TEST(ConsoleCredentials, TheStoresPasswordFirstAndNotKeptAgain) {
    MemoryStore store;
    store.secrets[kKey] = "kept";
    Console console(false, "", &store);
    EXPECT_EQ(console.credentials.Password(kServer, "alice", false), "kept");
    console.credentials.Accepted(kServer, "alice", "kept");
    EXPECT_TRUE(console.prompts.empty());
    EXPECT_EQ(store.writes, 0);
}

TEST(ConsoleCredentials, AskedWithoutEchoWhenTheStoreHasNoneThenKept) {
    MemoryStore store;
    Console console(false, "", &store);
    EXPECT_EQ(console.credentials.Password(kServer, "alice", false), "typed");
    EXPECT_EQ(console.prompts, (std::vector<std::string>{"Password for alice at " + kServer + ": "}));
    console.credentials.Accepted(kServer, "alice", "typed");
    EXPECT_EQ(store.secrets[kKey], "typed");
}

TEST(ConsoleCredentials, ARefusedPasswordIsAskedForAndReplacesTheKeptOne) {
    MemoryStore store;
    store.secrets[kKey] = "old";
    Console console(false, "", &store);
    EXPECT_EQ(console.credentials.Password(kServer, "alice", false), "old");
    EXPECT_EQ(console.credentials.Password(kServer, "alice", true), "typed");
    // The refused call goes straight to the prompt; a second read would only offer "old" again.
    EXPECT_EQ(store.reads, 1);
    ASSERT_EQ(console.prompts.size(), 1u);
    EXPECT_EQ(console.prompts[0].rfind("The password was refused. Password for alice", 0), 0u);
    console.credentials.Accepted(kServer, "alice", "typed");
    EXPECT_EQ(store.secrets[kKey], "typed");
}

TEST(ConsoleCredentials, NoTerminalNoPassword) {
    Console console(false);
    console.typed = std::nullopt;
    EXPECT_EQ(console.credentials.Password(kServer, "alice", false), std::nullopt);
}

TEST(ConsoleCredentials, ABrokenStoreIsToldAndThePasswordAskedForAllTheSame) {
    MemoryStore store;
    store.broken = true;
    Console console(false, "", &store);
    EXPECT_EQ(console.credentials.Password(kServer, "alice", false), "typed");
    // The failing write must not throw out of here: the sync already has a password that works.
    console.credentials.Accepted(kServer, "alice", "typed");
    EXPECT_NE(console.errors.str().find("can't read"), std::string::npos) << console.errors.str();
    EXPECT_NE(console.errors.str().find("can't keep"), std::string::npos) << console.errors.str();
    EXPECT_EQ(console.errors.str().find("typed"), std::string::npos) << "no password in messages";
}

struct InputCase {
    const char* name;
    std::string input;
    std::optional<std::string> password;
};

class ConsoleCredentialsFromInput : public ::testing::TestWithParam<InputCase> {};

// The refused call yields nothing even in the "line" case, where "next" is still unread. Accepted
// gets "s3cret" whatever the case read, since only the absence of a write matters.
TEST_P(ConsoleCredentialsFromInput, OneLineNeitherStoreNorPrompt) {
    MemoryStore store;
    store.secrets[kKey] = "kept";
    Console console(true, GetParam().input, &store);
    EXPECT_EQ(console.credentials.Password(kServer, "alice", false), GetParam().password);
    EXPECT_EQ(console.credentials.Password(kServer, "alice", true), std::nullopt)
        << "a script's password is not asked for twice";
    console.credentials.Accepted(kServer, "alice", "s3cret");
    EXPECT_TRUE(console.prompts.empty());
    EXPECT_EQ(store.reads, 0);
    EXPECT_EQ(store.writes, 0) << "a script's password is not kept";
}

// Only the line ending goes, "\r\n" as a whole, while blanks stay part of the password. Input that
// ends before any line is no password, not an empty one.
INSTANTIATE_TEST_SUITE_P(
    Lines, ConsoleCredentialsFromInput,
    ::testing::Values(InputCase{"line", "s3cret\nnext\n", "s3cret"},
                      InputCase{"crlf", "s3cret\r\n", "s3cret"},
                      InputCase{"no_newline", "s3cret", "s3cret"},
                      InputCase{"blanks_kept", " s3 cret \n", " s3 cret "},
                      InputCase{"empty_input", "", std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

// GoogleTest finds this by argument-dependent lookup, so it must stay in InputCase's namespace;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const InputCase& test, std::ostream* out) {
    *out << test.name;
}

} // namespace
