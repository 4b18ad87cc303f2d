#pragma once
// The system's file system for tests and benchmarks that use it as the program does: one per
// test program, made on first use.

#include <memory>

#include "platform/filesystem.h"

inline platform::FileSystem& SystemFiles() {
    static const std::unique_ptr<platform::FileSystem> files = platform::MakeSystemFileSystem();
    return *files;
}
