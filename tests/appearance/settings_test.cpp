// The stored scheme setting: LoadColourScheme and SaveColourScheme over the per-user settings
// file, each case in its own configuration folder.

#include "appearance/appearance.h"
#include "desktop/settings.h"
#include "tests/support/permissions_obeyed.h"

#include <QSettings>
#include <QString>
#include <QVariant>

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the scheme's load and save, and the plain setting functions, against a real settings file,
// then judges the result by its raw bytes and by what QSettings reads from it. A fixture points
// the environment at a new temporary folder for each test, which has to happen before the first
// load or save. A derived fixture repeats three tests over a table of unreadable files, checking
// that the broken file is set aside rather than lost. Failures are expected as std::runtime_error,
// with the file's path looked for in the message.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A missing file and an empty one both give an empty string, so callers comparing with
    // non-empty bytes also notice a missing file.
    out << in.rdbuf();
    return out.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    // The parent folders come first because a stream doesn't create them. The temporary stream
    // closes at the end of this statement, so the bytes are in the file before the function
    // returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The value as Qt's own settings reader sees it; an invalid variant when it is missing.
QVariant QtReads(const fs::path& file, const char* name = "Scheme") {
    QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and can't be
    // used in a function that returns one.
    EXPECT_EQ(settings.status(), QSettings::NoError);
    return settings.value(QString::fromUtf8(name));
}

void QtWrites(const fs::path& file, const QString& value) {
    fs::create_directories(file.parent_path());
    QSettings settings(QString::fromStdString(file.string()), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Scheme"), value);
    // QSettings may put off writing; sync() forces it now, so that the status checked next covers
    // the write itself.
    settings.sync();
    ASSERT_EQ(settings.status(), QSettings::NoError);
}

// Everything in the folder, for checking that a failed write left nothing behind.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator promises no order; sorting lets callers compare whole lists and rely on
    // positions.
    std::sort(names.begin(), names.end());
    return names;
}

class Settings : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer, and pattern holds
        // the real folder name afterwards.
        std::string pattern = (fs::temp_directory_path() / "kinfolio-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        // Only named here, not created: the first-run tests depend on the configuration folder
        // being absent.
        config_ = root_ / "config";
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
        setenv("HOME", (root_ / "home").c_str(), 1);
        scheme.name = "Green";
    }
    void TearDown() override {
        std::error_code ec;
        // One test takes write permission from this folder, and without it the file inside
        // couldn't be deleted. The error_code overloads keep clean-up from throwing when the
        // folder was never made.
        fs::permissions(folder(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(root_, ec);
    }

    fs::path folder() const { return config_ / "Quillmere Software"; }
    fs::path file() const { return folder() / "Kinfolio.conf"; }

    fs::path root_, config_;
    appearance::SchemeChoice scheme;
};

TEST_F(Settings, FirstRunStoresGreenAndCreatesFolders) {
    ASSERT_FALSE(fs::exists(config_)); // even the configuration folder is missing
    appearance::LoadColourScheme(scheme);
    EXPECT_EQ(scheme.name, "Green");
    ASSERT_TRUE(fs::is_regular_file(file()));
    EXPECT_EQ(QtReads(file()), QVariant(QStringLiteral("Green")));
    EXPECT_EQ(ReadBytes(file()), "[General]\nScheme=Green\n");
    EXPECT_EQ(Listing(folder()), std::vector<std::string>{"Kinfolio.conf"});
}

TEST_F(Settings, FirstRunIsStoredEvenWhenTheProgramEndsWithoutClosing) {
    // The load runs in a forked child so that the process can really end there while the test goes
    // on and inspects the file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As the No iPod window's Exit does: end at once after start-up loaded the setting.
        try {
            appearance::LoadColourScheme(scheme);
        } catch (...) {
            _exit(3);
        }
        // _exit skips exit handlers and static destructors, so a value the parent finds must have
        // been stored by the load itself. Code 1 means the load returned, 3 that it threw.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(QtReads(file()), QVariant(QStringLiteral("Green")));
}

TEST_F(Settings, StoredSchemeIsLoadedAndWrittenBack) {
    QtWrites(file(), QStringLiteral("Pink"));
    appearance::LoadColourScheme(scheme);
    EXPECT_EQ(scheme.name, "Pink");
    appearance::SaveColourScheme(scheme);
    EXPECT_EQ(QtReads(file()), QVariant(QStringLiteral("Pink")));
}

// A file without the key is not a first run: the load replaces Green with empty text instead of
// storing the default.
TEST_F(Settings, KeyWithoutSchemeReadsAsEmptyAndIsWrittenBackEmpty) {
    // Qt's settings cache trusts a file whose size and millisecond time are unchanged, and
    // these files are written within the same millisecond: keep their sizes apart.
    for (const char* content : {"", "[General]\nOther=one\n"}) {
        SCOPED_TRACE(content);
        WriteBytes(file(), content);
        scheme.name = "Green";
        appearance::LoadColourScheme(scheme);
        EXPECT_EQ(scheme.name, "");
        appearance::SaveColourScheme(scheme);
        EXPECT_EQ(QtReads(file()), QVariant(QString()));
        EXPECT_TRUE(QtReads(file()).isValid()); // the value exists, as empty text
    }
    EXPECT_EQ(QtReads(file(), "Other"), QVariant(QStringLiteral("one"))); // others kept
}

TEST_F(Settings, LastChoiceIsStored) {
    appearance::LoadColourScheme(scheme);
    scheme.name = "Blue";
    scheme.name = "Silver";
    appearance::SaveColourScheme(scheme);
    EXPECT_EQ(QtReads(file()), QVariant(QStringLiteral("Silver")));
    // Changed after the save so that only the load can bring Silver back.
    scheme.name = "Green";
    appearance::LoadColourScheme(scheme);
    EXPECT_EQ(scheme.name, "Silver");
}

TEST_F(Settings, AnyTextRoundTripsInQtsFormat) {
    // Apart from two plain names, these hold characters that could be mistaken for INI syntax or
    // need escaping: outer spaces, separators, quotes, a backslash, control characters, a leading
    // @ or #, and a non-ASCII letter.
    const std::string texts[] = {
        "green",    "Purple", " Blue ", "a, b; c=d", "\"quoted\" \\ back", "line\nbreak\ttab",
        "@Variant", "Grün",   "#hash"};
    appearance::LoadColourScheme(scheme);
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        scheme.name = text;
        appearance::SaveColourScheme(scheme);
        // Checked through Qt's reader as well as the program's own load below, so a matching
        // mistake in the program's writing and reading can't go unnoticed.
        EXPECT_EQ(QtReads(file()), QVariant(QString::fromStdString(text)));
        scheme.name = "Green";
        appearance::LoadColourScheme(scheme);
        EXPECT_EQ(scheme.name, text);
    }
}

TEST_F(Settings, HomeConfigIsUsedWithoutXdgConfigHome) {
    // Unset, empty and relative values must all fall back to .config under HOME. The cast gives
    // the null the same type as the literals, which the braced list needs.
    for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/config"}) {
        SCOPED_TRACE(xdg ? xdg : "(unset)");
        if (xdg)
            setenv("XDG_CONFIG_HOME", xdg, 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        const fs::path expected = root_ / "home/.config/Quillmere Software/Kinfolio.conf";
        // Each pass must start without a file, or the load would read what the previous pass
        // stored.
        fs::remove_all(root_ / "home");
        scheme.name = "Blue";
        appearance::LoadColourScheme(scheme);
        // With no file present the load stores the name it was given, here Blue, not a fixed
        // Green.
        EXPECT_EQ(QtReads(expected), QVariant(QStringLiteral("Blue")));
    }
}

TEST_F(Settings, UnwritableFolderRaisesNamingTheFileAndKeepsTheOldOne) {
    QtWrites(file(), QStringLiteral("Pink"));
    const std::string before = ReadBytes(file());
    // The folder loses write permission while the file keeps its own, so the expected error comes
    // from creating or replacing an entry in the folder, not from opening the old file.
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
    std::string message;
    {
        // Root ignores permission bits, so the test is skipped when that override can't be
        // dropped.
        PermissionsObeyed obeyed;
        if (!obeyed.Works())
            GTEST_SKIP() << "can't give up root's permission override";
        scheme.name = "Blue";
        try {
            appearance::SaveColourScheme(scheme);
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
    }
    EXPECT_NE(message.find(file().string()), std::string::npos) << message;
    EXPECT_NE(message.find("Permission denied"), std::string::npos) << message;
    EXPECT_EQ(ReadBytes(file()), before);
    EXPECT_EQ(Listing(folder()), std::vector<std::string>{"Kinfolio.conf"});
}

TEST_F(Settings, FailedWriteKeepsTheOldFileWhole) {
    QtWrites(file(), QStringLiteral("Pink"));
    const std::string before = ReadBytes(file());
    // The child has its own copy of memory, so its error text comes back through this pipe.
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // The size limit set below would hold for the rest of the process, so it is confined to a
    // child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A file size limit makes every longer write fail, as a full disk would.
        close(pipeFds[0]);
        // By default this signal kills the process; ignored, it lets the write fail with "File too
        // large" instead.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(before.size()), static_cast<rlim_t>(before.size())};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The limit is the old file's size, which holds one short key, so 500 characters can't
        // fit.
        scheme.name = std::string(500, 'x');
        std::string message = "no error";
        try {
            appearance::SaveColourScheme(scheme);
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
        // The file size limit doesn't apply to pipes, so the message still gets out.
        [[maybe_unused]] auto written = write(pipeFds[1], message.data(), message.size());
        _exit(0);
    }
    // The parent must close its own writing end, or read() would never report the end and the loop
    // below would hang.
    close(pipeFds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    // Waited for only after the pipe is drained, so the child can't be stuck on a full pipe.
    waitpid(child, &status, 0);
    EXPECT_NE(message.find(file().string()), std::string::npos) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_EQ(ReadBytes(file()), before);
    EXPECT_EQ(Listing(folder()), std::vector<std::string>{"Kinfolio.conf"});
}

TEST_F(Settings, FolderThatCantBeCreatedRaisesNamingTheFile) {
    WriteBytes(folder(), "a file where the folder belongs");
    std::string message;
    try {
        appearance::LoadColourScheme(scheme);
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    EXPECT_NE(message.find(file().string()), std::string::npos) << message;
    EXPECT_NE(message.find("Not a directory"), std::string::npos) << message;
}

TEST_F(Settings, ValueOfAnotherKindRaises) {
    WriteBytes(file(), "[General]\nScheme=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\a)\n");
    // Confirms the premise: if Qt read this as a string, the test would prove nothing.
    ASSERT_NE(QtReads(file()).typeId(), QMetaType::QString);
    try {
        appearance::LoadColourScheme(scheme);
        FAIL() << "a value that isn't text was read as text";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(file().string()), std::string::npos);
    }
}

// A settings file that can't be read, in each way it can happen.
struct BrokenFile {
    const char* name;
    std::string bytes;       // the file's contents
    bool folder = false;     // a folder takes the file's place instead
    bool unreadable = false; // no permission to read it
    const char* why = "";    // what the message says is wrong
};

// The start value is fixed and unsigned arithmetic wraps, so each run yields the same 4000 bytes.
// Bits 16 to 23 of the state are used because the low bits of such a generator repeat quickly.
std::string RandomBytes() {
    std::string bytes;
    unsigned state = 12345;
    for (int i = 0; i < 4000; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += static_cast<char>(state >> 16);
    }
    return bytes;
}

// Each row gives name, bytes, folder, unreadable and why, in that order. The too-large row starts
// as a valid file and adds 2 << 20 = 2,097,152 filler characters, so its size is what is wrong
// with it.
const BrokenFile kBrokenFiles[] = {
    {"section without its bracket", "[General\nScheme=Pink\n", false, false,
     "not in the settings format"},
    {"folder in the file's place", "", true, false, "folder"},
    {"no permission", "[General]\nScheme=Pink\n", false, true, "Permission denied"},
    {"value of another kind", "[General]\nScheme=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\a)\n", false,
     false, "is not text"},
    {"list instead of text", "[General]\nScheme=Blue, Pink\n", false, false, "is not text"},
    {"random bytes", RandomBytes(), false, false, "not text"},
    {"far too large", "[General]\nScheme=Pink\n" + std::string(2 << 20, '#') + "\n", false, false,
     "too large"},
};

class BrokenSettings : public Settings, public testing::WithParamInterface<BrokenFile> {
protected:
    void Break() {
        const BrokenFile& broken = GetParam();
        if (broken.folder) {
            // A file may already be there from an earlier load; removing one that is missing is no
            // error. The inner folder "inside" later identifies the kept folder as this one.
            fs::remove(file());
            fs::create_directories(file() / "inside");
        } else {
            WriteBytes(file(), broken.bytes);
            // Permissions go last, since the contents couldn't be written once they are gone.
            if (broken.unreadable)
                fs::permissions(file(), fs::perms::none);
        }
    }
    // The file as it was broken, now kept under the name given.
    void ExpectKeptAs(const fs::path& kept) {
        const BrokenFile& broken = GetParam();
        if (broken.folder) {
            EXPECT_TRUE(fs::is_directory(kept / "inside"));
            return;
        }
        // A kept file still has the mode it was broken with, so reading is allowed again first;
        // otherwise ReadBytes would return nothing.
        fs::permissions(kept, fs::perms::owner_read, fs::perm_options::add);
        EXPECT_EQ(ReadBytes(kept), broken.bytes);
    }
    fs::path kept() const { return folder() / "Kinfolio.conf.unreadable"; }
};

TEST_P(BrokenSettings, StartsGreenSaysWhyOnceAndKeepsTheFile) {
    Break();
    std::string message;
    {
        PermissionsObeyed obeyed;
        if (GetParam().unreadable && !obeyed.Works())
            GTEST_SKIP() << "can't give up root's permission override";
        // Set to something other than Green, so the check below shows that the load resets the
        // name even though it throws.
        scheme.name = "Pink";
        try {
            appearance::LoadColourScheme(scheme);
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
    }
    EXPECT_EQ(scheme.name, "Green");
    EXPECT_NE(message.find("\"" + file().string() + "\" could not be read"), std::string::npos)
        << message;
    EXPECT_NE(message.find(GetParam().why), std::string::npos) << message;
    EXPECT_NE(message.find("kept as \"" + kept().string() + "\""), std::string::npos) << message;
    ExpectKeptAs(kept());

    // Once: the next reading finds no file, and the one written at close is new and clean.
    appearance::LoadColourScheme(scheme);
    // The load just above stands outside any try block, so a second exception would fail the test.
    EXPECT_EQ(scheme.name, "Green");
    scheme.name = "Silver";
    appearance::SaveColourScheme(scheme);
    EXPECT_EQ(ReadBytes(file()), "[General]\nScheme=Silver\n");
    ExpectKeptAs(kept());
}

TEST_P(BrokenSettings, FileBrokenWhileRunningIsKeptBeforeTheNewOneIsWritten) {
    // Leaves a good file in place first, so that Break damages settings already in use.
    appearance::LoadColourScheme(scheme);
    Break();
    scheme.name = "Blue";
    {
        PermissionsObeyed obeyed;
        if (GetParam().unreadable && !obeyed.Works())
            GTEST_SKIP() << "can't give up root's permission override";
        // Unlike a load, a save sets the broken file aside without raising; an exception here
        // would fail the test.
        appearance::SaveColourScheme(scheme);
    }
    EXPECT_EQ(ReadBytes(file()), "[General]\nScheme=Blue\n");
    ExpectKeptAs(kept());
}

TEST_P(BrokenSettings, AnEarlierKeptFileIsNeverReplaced) {
    WriteBytes(kept(), "the first one kept");
    Break();
    std::string message;
    {
        PermissionsObeyed obeyed;
        if (GetParam().unreadable && !obeyed.Works())
            GTEST_SKIP() << "can't give up root's permission override";
        EXPECT_THROW(appearance::LoadColourScheme(scheme), std::runtime_error);
    }
    EXPECT_EQ(ReadBytes(kept()), "the first one kept");
    std::vector<std::string> names = Listing(folder());
    // The original name is gone after the load, leaving the earlier kept file and the new one.
    // ASSERT guards the indexing below, and sorting puts the shorter name first.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "Kinfolio.conf.unreadable");
    // rfind with position 0 tests for a prefix; whatever follows the dash is left open.
    EXPECT_EQ(names[1].rfind("Kinfolio.conf.unreadable-", 0), 0u) << names[1];
    ExpectKeptAs(folder() / names[1]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BrokenSettings, testing::ValuesIn(kBrokenFiles),
                         [](const testing::TestParamInfo<BrokenFile>& row) {
                             // GoogleTest accepts only letters, digits and underscores here, so
                             // "list instead of text" becomes "list_instead_of_text". The cast is
                             // needed because isalnum is undefined for negative char values.
                             std::string name = row.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST_F(Settings, TextWithAnyCharacterIsStillReadable) {
    // What the program writes itself never counts as unreadable, whatever the scheme's text.
    appearance::LoadColourScheme(scheme);
    // Two-byte and four-byte UTF-8 sequences next to control characters: unusual, yet still text,
    // unlike the random bytes in the table above.
    scheme.name = "Gr\xC3\xBCn\ttab \xF0\x9F\x8E\xA8 \x7F\x01";
    appearance::SaveColourScheme(scheme);
    const std::string written = ReadBytes(file());
    scheme.name = "Green";
    appearance::LoadColourScheme(scheme);
    EXPECT_EQ(scheme.name, "Gr\xC3\xBCn\ttab \xF0\x9F\x8E\xA8 \x7F\x01");
    // Unchanged bytes and a single file in the folder show that the load neither rewrote the
    // settings nor set them aside.
    EXPECT_EQ(ReadBytes(file()), written);
    EXPECT_EQ(Listing(folder()), std::vector<std::string>{"Kinfolio.conf"});
}

// The settings themselves: one file under the configuration folder, named for the maker and
// the program, and named so in messages.
TEST_F(Settings, SettingsAreOneFileNamedForTheMakerAndTheProgram) {
    EXPECT_FALSE(desktop::SettingsExist());
    EXPECT_EQ(desktop::SettingsPlace(), "the settings file \"" + file().string() + "\"");
    EXPECT_EQ(desktop::ReadSetting("Scheme"), "");
    EXPECT_FALSE(fs::exists(config_)); // reading creates nothing

    desktop::WriteSetting("Scheme", "Blue");
    EXPECT_TRUE(desktop::SettingsExist());
    EXPECT_EQ(Listing(config_), std::vector<std::string>{"Quillmere Software"});
    EXPECT_EQ(Listing(folder()), std::vector<std::string>{"Kinfolio.conf"});
    EXPECT_EQ(desktop::ReadSetting("Scheme"), "Blue");
    // A missing key reads as empty text, just as a missing file did above, so the result alone
    // can't tell the two apart.
    EXPECT_EQ(desktop::ReadSetting("Missing"), "");
    desktop::WriteSetting("CardEncoding", "KOI8-R");
    // Writing one key must leave the others in the file as they were.
    EXPECT_EQ(QtReads(file()), QVariant(QStringLiteral("Blue")));
    EXPECT_EQ(QtReads(file(), "CardEncoding"), QVariant(QStringLiteral("KOI8-R")));
}

TEST_F(Settings, AnythingInTheFilesPlaceMakesThemExist) {
    fs::create_directories(file());
    EXPECT_TRUE(desktop::SettingsExist());
    fs::remove(file());
    // The link's target doesn't exist, so a check that follows links would report nothing; the
    // link itself has to count.
    fs::create_symlink(root_ / "nowhere", file());
    EXPECT_TRUE(desktop::SettingsExist());
}

TEST_F(Settings, KeyRemovedWhileRunningIsWrittenAgainAtClose) {
    appearance::LoadColourScheme(scheme);
    // The folder goes as well as the file, so the save has to create both again.
    fs::remove_all(folder());
    scheme.name = "Silver";
    appearance::SaveColourScheme(scheme);
    EXPECT_EQ(QtReads(file()), QVariant(QStringLiteral("Silver")));
}

} // namespace
