#pragma once
// The command line's output. Standard C++ types only.

namespace platform {

// Lets stdout and stderr reach the console the program was started from where they don't
// already go somewhere (a file, a pipe): on Windows the program is one with windows, which
// gets no console of its own. Nothing to do on POSIX systems.
void UseStartingConsole();

// True when standard input is a terminal a person types at (not a file or a pipe): the
// command line may ask a question there.
bool InputIsTerminal();

} // namespace platform
