// The card encoding that the locale variables give, and file names that stay UTF-8 bytes
// whatever the card encoding: POSIX only (on Windows the ANSI code page decides both).
#include "platform/text_encoding.h"
#include "support.h"
#include "tests/support/system_files.h"

#include <cstdlib>
#include <optional>

#include <stdlib.h>

namespace {

// Sets the locale variables for one test and puts them back.
class LocaleVariables : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kNames)
            if (const char* value = std::getenv(name))
                saved_[Index(name)] = value;
    }
    void TearDown() override {
        for (const char* name : kNames) {
            const auto& value = saved_[Index(name)];
            if (value)
                ::setenv(name, value->c_str(), 1);
            else
                ::unsetenv(name);
        }
    }
    static void Set(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    static std::size_t Index(const char* name) {
        for (std::size_t i = 0; i < 3; ++i)
            if (std::string(kNames[i]) == name)
                return i;
        return 0;
    }
    std::optional<std::string> saved_[3];
};

TEST_F(LocaleVariables, FirstSetOneDecides) {
    Set("LC_ALL", nullptr);
    Set("LC_CTYPE", nullptr);
    Set("LANG", nullptr);
    EXPECT_EQ(platform::SystemCardEncoding(), "windows-1252");
    Set("LANG", "pl_PL.UTF-8");
    EXPECT_EQ(platform::SystemCardEncoding(), "windows-1250");
    Set("LC_CTYPE", "ru_RU.UTF-8");
    EXPECT_EQ(platform::SystemCardEncoding(), "windows-1251");
    Set("LC_ALL", "ja_JP.UTF-8");
    EXPECT_EQ(platform::SystemCardEncoding(), "CP932");
    Set("LC_ALL", ""); // set but empty counts as not set
    EXPECT_EQ(platform::SystemCardEncoding(), "windows-1251");
    // A contacts folder without an encoding of its own takes the system's.
    const store::ContactsFolder folder(SystemFiles(), "/media/IPOD/");
    EXPECT_EQ(folder.CardEncoding(), "windows-1251");
}

using testsupport::Named;
using testsupport::ReadBytes;
using testsupport::WithCardEncoding;

TEST_F(WithCardEncoding, FileNamesStayUtf8) {
    Folder().SetCardEncoding("windows-1252");
    store::ListCardNames(Folder());
    store::ContactCard card = Named("J\xC3\xA9r\xC3\xB4me", "Dupr\xC3\xA9");
    store::WriteCardFile(Folder(), store::CardFileName(card), store::EncodeCardLines(card, Folder().CardEncoding()));
    EXPECT_EQ(testsupport::EntriesOf(contacts),
              std::vector<std::string>{"J\xC3\xA9r\xC3\xB4me Dupr\xC3\xA9.vcf"});
    EXPECT_NE(ReadBytes(Card("J\xC3\xA9r\xC3\xB4me Dupr\xC3\xA9.vcf")).find("n:Dupr\xE9;J\xE9r\xF4me\r\n"),
              std::string::npos);
}

} // namespace
