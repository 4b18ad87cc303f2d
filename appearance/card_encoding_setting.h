#pragma once
// The stored card encoding: a value "CardEncoding" beside the scheme, which the user sets to
// make cards use another encoding than the system's (an iPod set to a language of another
// script). The program reads it and never writes it. Standard C++ only: the command line
// reads it without any window.

#include <string>

namespace appearance {

struct CardEncodingSetting {
    // The encoding's name as stored; empty when none is.
    std::string name;
    // Where it is stored, as messages name it (desktop::SettingsPlace).
    std::string place;
};

// Reads the setting; errors of the settings store (an unreadable file, a value that is not
// text) raise std::runtime_error naming the file.
CardEncodingSetting LoadCardEncodingSetting();

} // namespace appearance
