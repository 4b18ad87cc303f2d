#pragma once
// Kinfolio without windows: list the contacts, import address-book files, back up every card.
//
//   kinfolio --list
//   kinfolio --import [--replace] FILE...
//   kinfolio --export-all FILE
//   kinfolio [--ipod DIR] ...     the iPod's root folder instead of searching the drives

#include <QStringList>
#include <string>
#include <vector>

namespace app {

// True when the arguments ask for the command line rather than the windows: one of its
// options is there (the windows take none of their own).
bool WantsCommandLine(int argc, char** argv);

// Runs the command line in a QCoreApplication of its own; returns the exit code: 0 when the
// work was done (every card imported or skipped), 1 when anything failed, 2 for a usage error.
int RunCommandLine(int argc, char** argv);

// The .vcf files the paths name, as the import takes them: a file as it is, a folder's .vcf
// files in name order (its subfolders left alone).
std::vector<std::string> ImportFilePaths(const QStringList& paths);

} // namespace app
