// The scheme's setting in Wine's registry through the appearance's own LoadColourScheme
// and SaveColourScheme, the program's settings themselves, and the alert sound without a sound
// device.
#include "appearance/appearance.h"
#include "desktop/desktop.h"
#include "desktop/settings.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Checks that the colour scheme's name survives a trip through the registry, by driving the
// appearance and desktop calls on one side and reading or planting the raw value with plain Win32
// calls on the other. The raw side is what shows the stored type and terminator, which a save
// followed by a load could not. The registry tests share one key under the current user, so the
// fixture deletes its parent before and after each of them, and they must not run at the same time
// as each other. The sound test stands apart from that fixture.
const char* const kVendorKey = "Software\\Quillmere Software";
const char* const kKey = "Software\\Quillmere Software\\Kinfolio";

// The value as the registry holds it: its type and its UTF-16 text as UTF-8, terminator
// included; type 0 when it is missing.
struct Stored {
    DWORD type = 0;
    std::string bytes;
};

// The name is widened one char at a time, which holds for ASCII names only. A key that can't be
// opened gives the same result as a missing value.
Stored Read(const char* name = "Scheme") {
    Stored stored;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return stored;
    wchar_t data[512];
    // The size counts bytes, not characters: 1024 go in and the value's own size comes out. The
    // longest text stored here, 300 letters and a terminator, takes 602. A value too big for the
    // buffer makes the query fail.
    DWORD size = sizeof data;
    std::wstring wideName;
    for (const char* c = name; *c; ++c)
        wideName += static_cast<wchar_t>(*c);
    if (RegQueryValueExW(key, wideName.c_str(), nullptr, &stored.type,
                         reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS) {
        // The length includes the stored terminator, so the conversion carries it over instead of
        // stopping there: "Green" is 12 bytes in the registry and 6 in the result.
        const int length = static_cast<int>(size / sizeof(wchar_t));
        const int bytes =
            WideCharToMultiByte(CP_UTF8, 0, data, length, nullptr, 0, nullptr, nullptr);
        stored.bytes.resize(static_cast<std::size_t>(bytes));
        WideCharToMultiByte(CP_UTF8, 0, data, length, stored.bytes.data(), bytes, nullptr, nullptr);
    } else {
        // A failed query can still have filled in the type, for instance when the buffer is too
        // small, so it is set back to mean missing.
        stored.type = 0;
    }
    RegCloseKey(key);
    return stored;
}

// Creates the key and its parents when they are missing. The bytes go in as given, so a caller
// storing text must count the terminating zero itself. The function returns void because ASSERT_EQ
// needs that, and a failed one leaves only this function, not the calling test.
void Write(DWORD type, const std::string& bytes, const char* name = "Scheme") {
    HKEY key = nullptr;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
        ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                             static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

// Opens without creating, so asking doesn't alter the answer. Any failure to open counts as
// absent.
bool KeyExists(const char* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

class Registry : public ::testing::Test {
protected:
    void SetUp() override {
        // Whatever the current user had under the vendor key is lost. The tree goes first because
        // RegDeleteKeyA can't remove a key that still has subkeys. Both results are ignored, since
        // the key may be absent already; the assertion below decides.
        RegDeleteTreeA(HKEY_CURRENT_USER, kVendorKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, kVendorKey);
        ASSERT_FALSE(KeyExists(kVendorKey));
        scheme.name = "Green";
    }
    void TearDown() override {
        RegDeleteTreeA(HKEY_CURRENT_USER, kVendorKey);
        RegDeleteKeyA(HKEY_CURRENT_USER, kVendorKey);
    }

    appearance::SchemeChoice scheme;
};

TEST_F(Registry, FirstRunStoresGreenAsTextAndCreatesTheParentKey) {
    appearance::LoadColourScheme(scheme);
    EXPECT_EQ(scheme.name, "Green");
    const Stored stored = Read();
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored.bytes, std::string("Green", 6)); // with its terminating zero
}

TEST_F(Registry, StoredSchemeIsLoadedAndTheLastChoiceSaved) {
    // The count of 5 takes in the literal's terminating zero, as stored text has it.
    Write(REG_SZ, std::string("Pink", 5));
    appearance::LoadColourScheme(scheme);
    EXPECT_EQ(scheme.name, "Pink");
    scheme.name = "Blue";
    scheme.name = "Silver";
    appearance::SaveColourScheme(scheme);
    EXPECT_EQ(Read().bytes, std::string("Silver", 7));
    // Set to something other than the stored name, so that "Silver" can only have come from the
    // registry.
    scheme.name = "Green";
    appearance::LoadColourScheme(scheme);
    EXPECT_EQ(scheme.name, "Silver");
}

TEST_F(Registry, AnyTextRoundTrips) {
    appearance::LoadColourScheme(scheme);
    for (const std::string& text : std::vector<std::string>{
             "", "green", " Blue ", "a, b; c=d", "\"q\" \\ back", "line\nbreak", "Gr\xc3\xbcn",
             "\xe6\x9d\xb1\xe4\xba\xac \xe2\x82\xac", std::string(300, 'x')}) {
        SCOPED_TRACE(text);
        scheme.name = text;
        appearance::SaveColourScheme(scheme);
        EXPECT_EQ(Read().bytes, text + '\0');
        scheme.name = "Green";
        appearance::LoadColourScheme(scheme);
        EXPECT_EQ(scheme.name, text);
    }
}

// Differs from a first run: once the key exists, a missing value loads as empty text and replaces
// the "Green" set by the fixture.
TEST_F(Registry, KeyWithoutSchemeReadsAsEmptyAndIsWrittenBack) {
    Write(REG_SZ, std::string("one", 4), "Other");
    appearance::LoadColourScheme(scheme);
    EXPECT_EQ(scheme.name, "");
    appearance::SaveColourScheme(scheme);
    EXPECT_EQ(Read().type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(Read().bytes, std::string(1, '\0'));
    EXPECT_EQ(Read("Other").bytes, std::string("one", 4));
}

// Only REG_SZ counts as text, so even the string types REG_EXPAND_SZ and REG_MULTI_SZ must raise.
// A load that doesn't throw is recorded with ADD_FAILURE, which lets the loop go on to the
// remaining types.
TEST_F(Registry, ValueThatIsNotTextRaisesNamingTheKey) {
    for (DWORD type : {static_cast<DWORD>(REG_DWORD), static_cast<DWORD>(REG_BINARY),
                       static_cast<DWORD>(REG_MULTI_SZ), static_cast<DWORD>(REG_EXPAND_SZ)}) {
        SCOPED_TRACE(type);
        Write(type, std::string("\x07\0\0\0", 4));
        try {
            appearance::LoadColourScheme(scheme);
            ADD_FAILURE() << "a value that isn't text was read as text";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find("is not text"), std::string::npos) << message;
            EXPECT_NE(message.find("HKEY_CURRENT_USER\\Software\\Quillmere Software\\Kinfolio"),
                      std::string::npos)
                << message;
        }
    }
}

// The save can't rely on the key that the load left behind: it has to create both the key and its
// parent again.
TEST_F(Registry, KeyRemovedWhileRunningIsWrittenAgainAtClose) {
    appearance::LoadColourScheme(scheme);
    RegDeleteTreeA(HKEY_CURRENT_USER, kVendorKey);
    RegDeleteKeyA(HKEY_CURRENT_USER, kVendorKey);
    scheme.name = "Silver";
    appearance::SaveColourScheme(scheme);
    EXPECT_EQ(Read().bytes, std::string("Silver", 7));
}

TEST_F(Registry, SettingsAreTheProgramsKeyAndNamedSo) {
    EXPECT_EQ(desktop::SettingsPlace(),
              "the registry key \"HKEY_CURRENT_USER\\Software\\Quillmere Software\\Kinfolio\"");
    EXPECT_FALSE(desktop::SettingsExist());
    // These reads must come before the first write, because the check that follows them needs a
    // registry without the vendor key.
    EXPECT_EQ(desktop::ReadSetting("Scheme"), "");
    EXPECT_FALSE(KeyExists(kVendorKey)); // reading creates nothing
    desktop::WriteSetting("Scheme", "Blue");
    EXPECT_TRUE(desktop::SettingsExist());
    EXPECT_EQ(desktop::ReadSetting("Scheme"), "Blue");
    EXPECT_EQ(desktop::ReadSetting("Missing"), "");
    EXPECT_EQ(Read().bytes, std::string("Blue", 5));
}

TEST(Sound, AlertSoundReturnsWithoutASoundDevice) {
    // No sound device here: each call must come back at once and change nothing.
    EXPECT_NO_THROW(desktop::PlaySystemSound("SystemExclamation"));
    EXPECT_NO_THROW(desktop::PlaySystemSound("SystemExclamation")); // each alert plays it
    EXPECT_NO_THROW(desktop::PlaySystemSound("NoSuchEvent"));
    EXPECT_NO_THROW(desktop::PlaySystemSound(""));
    // The process goes on as before: the registry still answers.
    EXPECT_TRUE(KeyExists("Software"));
}

} // namespace
