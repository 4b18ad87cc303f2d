#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <exception>

#include "app/card_encoding.h"
#include "store/import.h"
#include "store/store.h"

namespace app {

namespace {

const char* const kOptionNames[] = {"list", "import", "replace", "export-all", "ipod",
                                    "help", "h",      "?",       "version",    "v"};

void PrintError(const std::string& text) {
    std::fprintf(stderr, "kinfolio: %s\n", text.c_str());
}

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

std::string Text(const QString& text) {
    return text.toStdString();
}

// The contacts folder of the iPod whose root folder the user named.
bool UseIpodRoot(const QString& root) {
    const QDir dir(root);
    const QString contacts = dir.filePath("Contacts");
    if (!QFileInfo(contacts).isDir()) {
        PrintError("No iPod found at \"" + Text(root) + "\": it has no Contacts folder.");
        return false;
    }
    store::ContactsDir = Text(QDir::cleanPath(QFileInfo(contacts).absoluteFilePath())) + "/";
    return true;
}

// The iPod as the windows find it, without the No iPod window: none means exit.
bool FindIpod() {
    if (store::DiscoverIpod(nullptr) == store::DiscoveryOutcome::Found)
        return true;
    PrintError("No iPod found");
    return false;
}

int Import(const QStringList& arguments, bool replace) {
    const std::vector<std::string> files = ImportFilePaths(arguments);
    const store::ImportPlan plan = store::PlanImport(files);
    const store::ImportSummary summary = store::RunImport(
        plan, replace ? store::ExistingCards::Replace : store::ExistingCards::Skip);
    Print(store::DescribeSummary(summary));
    return summary.Complete() ? 0 : 1;
}

int Run(QCommandLineParser& parser) {
    const bool list = parser.isSet("list");
    const bool import = parser.isSet("import");
    const bool exportAll = parser.isSet("export-all");
    if (int(list) + int(import) + int(exportAll) != 1) {
        PrintError("give one of --list, --import or --export-all (try kinfolio --help)");
        return 2;
    }
    const QStringList files = parser.positionalArguments();
    if (import && files.isEmpty()) {
        PrintError("--import needs the files to import (try kinfolio --help)");
        return 2;
    }
    if (!import && !files.isEmpty()) {
        PrintError("unexpected argument \"" + Text(files.first()) + "\" (try kinfolio --help)");
        return 2;
    }
    if (parser.isSet("replace") && !import) {
        PrintError("--replace goes with --import");
        return 2;
    }

    // Said once; the cards then use the system's encoding.
    try {
        UseStoredCardEncoding();
    } catch (const std::exception& error) {
        PrintError(error.what());
    }

    if (parser.isSet("ipod") ? !UseIpodRoot(parser.value("ipod")) : !FindIpod())
        return 1;

    if (list) {
        std::string names;
        for (const std::string& name : store::ListCardNames()) {
            names += name;
            names += '\n';
        }
        std::fwrite(names.data(), 1, names.size(), stdout);
        return 0;
    }
    if (import)
        return Import(files, parser.isSet("replace"));
    const std::size_t count = store::ExportAllCards(Text(parser.value("export-all")));
    Print("Wrote " + std::to_string(count) + (count == 1 ? " card" : " cards") + " to \"" +
          Text(parser.value("export-all")) + "\".");
    return 0;
}

} // namespace

std::vector<std::string> ImportFilePaths(const QStringList& arguments) {
    std::vector<std::string> files;
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (!info.isDir()) {
            files.push_back(Text(info.absoluteFilePath()));
            continue;
        }
        const QFileInfoList entries = QDir(argument).entryInfoList(
            {"*.vcf"}, QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
        for (const QFileInfo& entry : entries)
            files.push_back(Text(entry.absoluteFilePath()));
    }
    return files;
}

bool WantsCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        QString argument = QString::fromLocal8Bit(argv[i]);
        if (!argument.startsWith('-'))
            continue;
        argument = argument.mid(argument.startsWith("--") ? 2 : 1).section('=', 0, 0);
        for (const char* name : kOptionNames)
            if (argument == QLatin1String(name))
                return true;
    }
    return false;
}

int RunCommandLine(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("kinfolio");
    QCoreApplication::setApplicationVersion(KINFOLIO_VERSION);
    QCoreApplication::setOrganizationName("Quillmere Software");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Kinfolio puts contacts on a classic iPod mounted as a disk. Without options it "
        "opens its window.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {"list", "Print the contact names, one a line, in list order."},
        {"import", "Import the .vcf files (or the .vcf files of folders) given as arguments, "
                   "one card per person. People already on the iPod are skipped."},
        {"replace", "With --import: replace the cards of people already on the iPod."},
        {"export-all", "Write every card of the iPod into one .vcf file.", "file"},
        {"ipod", "The iPod's root folder, instead of searching the drives.", "dir"},
    });
    parser.addPositionalArgument("files", "With --import: the .vcf files or folders.",
                                 "[files...]");
    if (!parser.parse(QCoreApplication::arguments())) {
        PrintError(Text(parser.errorText()) + " (try kinfolio --help)");
        return 2;
    }
    if (parser.isSet("help"))
        parser.showHelp(0);
    if (parser.isSet("version"))
        parser.showVersion();

    try {
        return Run(parser);
    } catch (const std::exception& error) {
        PrintError(error.what());
        return 1;
    }
}

} // namespace app
