/*
 * Turns the program's arguments into one action on the iPod's contacts folder and an exit code.
 * RunCommandLine parses the words, answers help and version at once, and has CheckUsage settle
 * that a single action was asked for. Run then finds the folder, sets its card encoding and hands
 * it to that action's function. Parsing and checking come first, so a mistyped command ends before
 * a drive is looked at. Failures travel as exceptions up to RunCommandLine, which prints them and
 * picks the code, while a missing iPod or an incomplete import is reported on the spot and returns
 * 1.
 */
#include "app/command_line.h"

#include <QCoreApplication>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <optional>

#include "app/card_encoding.h"
#include "app/desktop_passwords.h"
#include "app/command_output.h"
#include "app/ipod_volume.h"
#include "app/sync_command.h"
#include "devices/eject.h"
#include "platform/arguments.h"
#include "platform/filesystem.h"
#include "store/export.h"
#include "store/import.h"
#include "store/store.h"

namespace app {

namespace {

// Parse doesn't read this text: an option added to kOptions has to be described here by hand.
const char* const kHelp =
    "Usage: kinfolio [options] [files...]\n"
    "Kinfolio puts contacts on a classic iPod mounted as a disk. Without options it opens its "
    "window.\n"
    "\n"
    "Options:\n"
    "  -h, -?, --help, --help-all  Show this help and end.\n"
    "  -v, --version               Show the program's version and end.\n"
    "  --list                      Print the contact names, one a line, in list order.\n"
    "  --import                    Import the .vcf files (or the .vcf files of folders) given\n"
    "                              as arguments, one card per person. People already on the\n"
    "                              iPod are skipped.\n"
    "  --replace                   With --import: replace the cards of people already on the\n"
    "                              iPod. With --sync: replace the cards that sync did not\n"
    "                              write where they hold a synced person's card name.\n"
    "  --sync <source>             Make the iPod hold the address book as it is now: a .vcf\n"
    "                              file, a folder of .vcf files or a CardDAV address book\n"
    "                              (https://...: the server's address or the book's own).\n"
    "                              Cards of people gone from it are removed; cards sync did\n"
    "                              not write are left alone.\n"
    "  --dry-run                   With --sync: print what would be added, changed and\n"
    "                              removed, and change nothing.\n"
    "  --yes                       With --sync: remove the cards of people gone from the\n"
    "                              address book even when they are most of the synced ones,\n"
    "                              without asking.\n"
    "  --user <name>               With --sync: the CardDAV account's user name.\n"
    "  --password-stdin            With --sync: read the CardDAV password from standard\n"
    "                              input (else it comes from the desktop's secret store,\n"
    "                              or is asked for without echo on a terminal and kept\n"
    "                              there once the server takes it).\n"
    "  --address-book <name>       With --sync: which of the server's address books.\n"
    "  --export-all <file>         Write every card of the iPod into one .vcf file.\n"
    "  --eject                     Eject the iPod: write out what is cached, unmount its volume\n"
    "                              and power its drive off where it can be, so that it can be\n"
    "                              unplugged.\n"
    "  --ipod <dir>                The iPod's root folder, instead of searching the drives.\n"
    "\n"
    "Arguments:\n"
    "  files                       With --import: the .vcf files or folders.\n"
    "\n"
    "Exit codes: 0 when the work was done (with --sync: when the iPod holds the address\n"
    "book as it is), 1 when anything failed, 2 for a usage error.\n";

// The options, each with whether it takes a value.
const std::map<std::string, bool, std::less<>> kOptions = {
    {"list", false},           {"import", false},      {"replace", false},
    {"export-all", true},      {"ipod", true},         {"help", false},
    {"help-all", false},       {"version", false},     {"sync", true},
    {"dry-run", false},        {"yes", false},         {"user", true},
    {"password-stdin", false}, {"address-book", true}, {"eject", false},
};
// The options that go with --sync only.
const char* const kSyncOptions[] = {"dry-run", "yes", "user", "password-stdin", "address-book"};
// Short forms map to long names, so the rest of the code looks options up by their long name
// alone.
const std::map<std::string, std::string, std::less<>> kShortOptions = {
    {"h", "help"}, {"?", "help"}, {"v", "version"}};

// Not derived from std::exception, so RunCommandLine can tell it from a failed action and return 2
// instead of 1. The message leaves out the program's name and the help hint, which are added when
// it is printed.
struct UsageError {
    std::string message;
};

// The arguments as given: names are bytes, used exactly as the user typed them.
struct Arguments {
    std::map<std::string, std::string, std::less<>> options; // name -> value ("" for flags)
    std::vector<std::string> files;

    bool Has(std::string_view name) const { return options.count(name) > 0; }
    // Call it only for an option that Has confirms or CheckUsage guarantees: the iterator is
    // dereferenced without a test for the end of the map.
    const std::string& Value(std::string_view name) const { return options.find(name)->second; }
};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// "--name", "--name=value", "--name value", "-h"; "--" ends the options.
Arguments Parse(const std::vector<std::string>& words) {
    Arguments arguments;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" is shorter than two characters and counts as a file, as does everything after
        // "--", even a word that starts with a dash.
        if (optionsEnded || word.size() < 2 || word[0] != '-') {
            arguments.files.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        std::string name;
        std::optional<std::string> value;
        if (word[1] == '-') {
            const std::size_t equals = word.find('=');
            // The first "=" splits the word: in "--ipod=/mnt/x" it stands at index 6, so the name
            // is the 4 characters from index 2, "ipod", and the value is "/mnt/x". Later equals
            // signs stay in the value.
            name = word.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            if (equals != std::string::npos)
                value = word.substr(equals + 1);
        } else if (auto shortName = kShortOptions.find(word.substr(1));
                   shortName != kShortOptions.end()) {
            name = shortName->second;
        }
        const auto option = kOptions.find(name);
        // An unknown short form such as "-x", or letters run together as in "-hv", leaves name
        // empty; that isn't in kOptions either, so both kinds of mistake end here.
        if (option == kOptions.end())
            throw UsageError{"unknown option " + Quoted(word)};
        if (option->second && !value) {
            if (i + 1 == words.size())
                throw UsageError{"--" + name + " needs a value"};
            // Advancing i uses the next word up, so the loop doesn't also take it for a file or an
            // option. It is taken as it stands, whatever it starts with.
            value = words[++i];
        } else if (!option->second && value) {
            throw UsageError{"--" + name + " takes no value"};
        }
        // An option given twice keeps its last value. "--user=" stores an empty value and still
        // counts as given.
        arguments.options[name] = value.value_or(std::string());
    }
    return arguments;
}

void CheckUsage(const Arguments& arguments) {
    const bool import = arguments.Has("import");
    const bool sync = arguments.Has("sync");
    // Adding up the flags catches both mistakes at once: no action gives 0, and "--list --eject"
    // gives 2. Run depends on the sum being exactly 1.
    const int actions = int(arguments.Has("list")) + int(import) +
                        int(arguments.Has("export-all")) + int(sync) + int(arguments.Has("eject"));
    if (actions != 1)
        throw UsageError{"give one of --list, --import, --sync, --export-all or --eject"};
    if (import && arguments.files.empty())
        throw UsageError{"--import needs the files to import"};
    // Import alone takes files, so a stray word beside another action is refused rather than
    // ignored.
    if (!import && !arguments.files.empty())
        throw UsageError{"unexpected argument " + Quoted(arguments.files.front())};
    if (arguments.Has("replace") && !import && !sync)
        throw UsageError{"--replace goes with --import or --sync"};
    for (const char* option : kSyncOptions)
        if (arguments.Has(option) && !sync)
            throw UsageError{"--" + std::string(option) + " goes with --sync"};
}

// Relative paths are the user's, against the folder the program was started in.
std::string Absolute(const std::string& path) {
    // An empty result means the path couldn't be resolved. That is a failure, not a usage error,
    // so it ends with exit code 1.
    std::string absolute = platform::AbsolutePath(path);
    if (absolute.empty())
        throw store::StoreError("Cannot find the current folder to resolve \"" + path + "\".",
                                path);
    return absolute;
}

// The iPod the user named, or the one the windows would find, without the No iPod window.
std::optional<store::ContactsFolder> FindIpod(platform::FileSystem& files,
                                              const Arguments& arguments) {
    std::optional<store::ContactsFolder> folder;
    if (arguments.Has("ipod"))
        folder = store::UseIpodAt(files, Absolute(arguments.Value("ipod")));
    else
        folder = store::DiscoverIpod(files, nullptr);
    // Having no iPod is reported here and not thrown; Run just turns the empty result into exit
    // code 1.
    if (!folder) {
        PrintError("No iPod found");
        return std::nullopt;
    }
    // Done before the folder is handed out, so whichever action follows starts after the clean-up.
    store::RemoveImportLeftovers(*folder);
    return folder;
}

int List(const store::ContactsFolder& folder) {
    std::string names;
    for (const std::string& name : store::ListCardNames(folder)) {
        names += name;
        names += '\n';
    }
    // The names are gathered first and written in one go, so an error while listing prints no
    // partial list. "Ann" and "Bob" become the 8 bytes "Ann\nBob\n"; a folder without cards prints
    // nothing and still returns 0.
    std::fwrite(names.data(), 1, names.size(), stdout);
    return 0;
}

int Import(const store::ContactsFolder& folder, const std::vector<std::string>& given,
           bool replace) {
    // Every path is resolved before planning starts, so one that can't be resolved stops the
    // import before any card is written.
    std::vector<std::string> paths;
    for (const std::string& path : given)
        paths.push_back(Absolute(path));
    const store::ImportPlan plan = store::PlanImport(folder, paths);
    const store::ImportSummary summary =
        store::RunImport(folder, plan,
                         replace ? store::ExistingCards::Replace : store::ExistingCards::Skip, {},
                         WaitForOtherWriter);
    // Problems go to standard error and the counts to standard output, so a script can read them
    // apart. The counts are printed even when the import was incomplete and 1 is returned.
    for (const std::string& problem : store::DescribeProblems(summary))
        PrintError(problem);
    Print(store::DescribeCounts(summary));
    return summary.Complete() ? 0 : 1;
}

int ExportAll(const store::ContactsFolder& folder, const std::string& given) {
    const std::size_t count = store::ExportAllCards(folder, Absolute(given));
    // The message quotes the path as typed, not the resolved one. Only a count of 1 takes the
    // singular.
    Print("Wrote " + std::to_string(count) + (count == 1 ? " card" : " cards") + " to " +
          Quoted(given) + ".");
    return 0;
}

int Eject(const store::ContactsFolder& folder, devices::Ejector& ejector) {
    const std::string root = app::IpodRootPath(folder);
    // A failed eject has to throw: the message below, which tells the user to unplug, is reached
    // whenever this call returns.
    ejector.Eject(root);
    Print("Ejected the iPod at " + Quoted(root) + "; it can be unplugged.");
    return 0;
}

int Sync(const store::ContactsFolder& folder, const Arguments& arguments) {
    SyncOptions options;
    options.source = arguments.Value("sync");
    // An address must stay as typed; resolving it like a file name would turn it into a path under
    // the current folder.
    if (!contactsync::IsAddress(options.source))
        options.source = Absolute(options.source);
    options.dryRun = arguments.Has("dry-run");
    options.yes = arguments.Has("yes");
    options.replace = arguments.Has("replace");
    options.passwordFromStdin = arguments.Has("password-stdin");
    if (arguments.Has("user"))
        options.user = arguments.Value("user");
    if (arguments.Has("address-book"))
        options.addressBook = arguments.Value("address-book");
    // The command line's services: the desktop's secret store and the system's HTTP.
    DesktopPasswords passwords;
    // passwords is passed by pointer and lives until RunSync has returned, whose result becomes
    // the exit code.
    return RunSync(folder, options, {&passwords, contactsync::carddav::CreateHttpTransport});
}

int Run(const Arguments& arguments, devices::Ejector& ejector) {
    // Said once; the cards then use the system's encoding.
    std::string encoding;
    // A bad encoding setting doesn't end the run or change the exit code: the error is printed and
    // encoding stays empty.
    try {
        encoding = StoredCardEncoding();
    } catch (const std::exception& error) {
        PrintError(error.what());
    }
    // Declared before folder, so the file system is destroyed after it.
    const std::unique_ptr<platform::FileSystem> files = platform::MakeSystemFileSystem();
    std::optional<store::ContactsFolder> folder = FindIpod(*files, arguments);
    if (!folder)
        return 1;
    // Set before any action runs, since each one receives this folder.
    folder->SetCardEncoding(encoding);
    if (arguments.Has("list"))
        return List(*folder);
    if (arguments.Has("import"))
        return Import(*folder, arguments.files, arguments.Has("replace"));
    if (arguments.Has("eject"))
        return Eject(*folder, ejector);
    if (arguments.Has("sync"))
        return Sync(*folder, arguments);
    // What remains is --export-all: CheckUsage let exactly one action through, and the other four
    // have returned. A new action needs its own branch above and a place in that sum.
    return ExportAll(*folder, arguments.Value("export-all"));
}

} // namespace

// argc counts the program's own name, so 1 means that no argument was given.
bool WantsCommandLine(int argc, char**) {
    // The windows take no arguments: anything given is for the command line, which says
    // what it can't use.
    return argc > 1;
}

int RunCommandLine(int argc, char** argv, devices::Ejector& ejector) {
    // Read before the QCoreApplication is built, because its constructor may take arguments it
    // recognises out of argc and argv.
    const std::vector<std::string> words = platform::ProgramArguments(argc, argv);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("kinfolio");
    QCoreApplication::setApplicationVersion(KINFOLIO_VERSION);
    QCoreApplication::setOrganizationName("Quillmere Software");
    try {
        const Arguments arguments = Parse(words);
        // Answered before CheckUsage, which would refuse --help alone for lacking an action. Parse
        // has already run, though, so an unknown option beside --help is still a usage error.
        if (arguments.Has("help") || arguments.Has("help-all")) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arguments.Has("version")) {
            Print("kinfolio " KINFOLIO_VERSION);
            return 0;
        }
        CheckUsage(arguments);
        return Run(arguments, ejector);
    } catch (const UsageError& error) {
        PrintError(error.message + " (try kinfolio --help)");
        return 2;
    } catch (const std::exception& error) {
        PrintError(error.what());
        return 1;
    }
}

} // namespace app
