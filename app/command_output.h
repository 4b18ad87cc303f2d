#pragma once
// What the command line says: results to standard output, errors to standard error after the
// program's name, one line each, the text's bytes as they are.

#include <string>

namespace app {

// "kinfolio: TEXT" on stderr.
void PrintError(const std::string& text);

// TEXT on stdout, then a line end.
void Print(const std::string& text);

} // namespace app
