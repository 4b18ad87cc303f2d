// Ejecting through the Win32 layer where it must refuse: a root that is no drive letter, and a
// drive letter that names no drive. Either way the message names the iPod's root and why.
#include "devices/eject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Refusal {
    const char* root;
    const char* why;
};

class EjectRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(EjectRefusal, SaysWhyNamingTheRoot) {
    const Refusal& refusal = GetParam();
    try {
        devices::EjectVolume(refusal.root);
        FAIL() << "ejected " << refusal.root;
    } catch (const devices::EjectError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(std::string("\"") + refusal.root + "\""), std::string::npos)
            << message;
        EXPECT_NE(message.find(refusal.why), std::string::npos) << message;
    }
}

INSTANTIATE_TEST_SUITE_P(Roots, EjectRefusal,
                         testing::Values(Refusal{"\\\\server\\share\\", "it is not a drive letter"},
                                         Refusal{"", "it is not a drive letter"},
                                         // No drive Q: is mapped for this test.
                                         Refusal{"Q:\\", "the drive could not be opened"}));

} // namespace
