// Loading a part of the program through QLibrary: found beside the executable or by a full
// path, its entry called, and a missing module or entry reported by name.

#include "app/program_part.h"

#include <gtest/gtest.h>

#include <string>

namespace {

char kProgram[] = "kinfolio";
char kArgument[] = "Z";

TEST(ProgramPart, LoadedBesideTheExecutableAndRun) {
    std::string error;
    const app::ProgramPartEntry entry = app::LoadProgramPart(SAMPLE_PART_FILE, "SamplePart", error);
    ASSERT_NE(entry, nullptr) << error;
    char* argv[] = {kProgram, kArgument, nullptr};
    EXPECT_EQ(entry(2, argv), 200 + 'Z');
}

TEST(ProgramPart, LoadedByItsFullPath) {
    std::string error;
    const app::ProgramPartEntry entry = app::LoadProgramPart(SAMPLE_PART_PATH, "SamplePart", error);
    ASSERT_NE(entry, nullptr) << error;
    char* argv[] = {kProgram, nullptr};
    EXPECT_EQ(entry(1, argv), 100 + 'k');
}

TEST(ProgramPart, WhatIsMissingIsNamed) {
    struct Case {
        const char* path;
        const char* entry;
        const char* named; // what the error must mention
    };
    const Case cases[] = {
        {"no-such-part.module", "SamplePart", "no-such-part.module"},
        {SAMPLE_PART_FILE, "NoSuchEntry", "NoSuchEntry"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(app::LoadProgramPart(c.path, c.entry, error), nullptr) << c.path;
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
    }
}

} // namespace
