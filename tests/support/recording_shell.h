#pragma once
// A shell that records the links it is asked to open instead of starting a browser.

#include <string>
#include <vector>

#include "windowkit/shell.h"

class RecordingShell : public windowkit::Shell {
public:
    void Open(const std::string& target) override { opened.push_back(target); }

    std::vector<std::string> opened;
};
