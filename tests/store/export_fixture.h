#pragma once
// The export tests' fixture: a card "Jane Doe.vcf" in the contacts folder and a folder
// "Exports" beside it for the copies.

#include "support.h"

namespace testsupport {

class Export : public ContactsFolderTest {
protected:
    void SetUp() override {
        ContactsFolderTest::SetUp();
        const store::ContactCard card =
            Named("Jane", "Doe", [](store::ContactCard& c) { c.Note = "one\r\ntwo\r\nthree"; });
        store::ListCardNames(Folder());
        store::WriteCardFile(Folder(), "Jane Doe.vcf", store::BuildCardLines(card));
        bytes = ReadBytes(Card("Jane Doe.vcf"));
        outside = root / "Exports";
        fs::create_directory(outside);
    }
    std::string bytes;
    fs::path outside;
};

} // namespace testsupport
