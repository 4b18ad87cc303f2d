// System sounds: played asynchronously, and where no sound can be played (no device, an
// unknown event) the call returns without a word on stderr.

#include "desktop/desktop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the action with stderr going into a file and returns what was written there.
template <class Action> std::string CapturedStderr(const fs::path& capture, Action action) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    std::FILE* sink = std::fopen(capture.c_str(), "w");
    dup2(fileno(sink), STDERR_FILENO);
    action();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(sink);
    std::ifstream in(capture);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Sound, AlertSoundIsQuietWithoutASoundDevice) {
    std::string pattern = (fs::temp_directory_path() / "kinfolio-sound-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path home = pattern;
    // The null device: ALSA accepts the sound and plays it nowhere.
    std::ofstream(home / ".asoundrc") << "pcm.!default { type null }\n"
                                         "ctl.!default { type hw card 0 }\n";
    setenv("HOME", home.c_str(), 1);

    const std::string written = CapturedStderr(home / "stderr.txt", [] {
        desktop::PlaySystemSound("SystemExclamation");
        desktop::PlaySystemSound("SystemExclamation"); // each alert plays it again
        desktop::PlaySystemSound("NoSuchEvent");
        desktop::PlaySystemSound("");
    });
    EXPECT_EQ(written, "");
    fs::remove_all(home);
}

} // namespace
