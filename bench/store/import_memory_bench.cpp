// The memory that importing one large card takes: makes a card whose NOTE is a given number
// of megabytes, or plans the import of a file (store::PlanImport: reading, mapping and
// encoding each card) and prints the process's peak resident size. Run each step in a
// process of its own: the peak can't be reset.
//
//   import_memory_bench make MEGABYTES FILE   a vCard 3.0, its note folded and escaped
//   import_memory_bench split FILE            the file read and cut into cards, no more
//   import_memory_bench import FILE           the whole plan of the import
#include "platform/filesystem.h"
#include "store/import.h"
#include "store/store.h"
#include "tests/support/system_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/resource.h>

namespace {

long PeakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Lines of a long note as a phone writes them: escaped line breaks, a few letters outside
// ASCII that windows-1252 holds, folded at 75 bytes.
int Make(long megabytes, const char* file) {
    const std::string sentence =
        "Caf\xC3\xA9 at nine, then the r\xC3\xA9sum\xC3\xA9; call back.\\n";
    std::string value;
    const std::size_t size = static_cast<std::size_t>(megabytes) * 1024 * 1024;
    while (value.size() < size)
        value += sentence;
    std::ofstream out(file, std::ios::binary);
    out << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Doe;Jane;;;\r\nFN:Jane Doe\r\n"
           "TEL;TYPE=home:555-0143\r\nORG:Example\\, Inc.;Sales\r\n";
    std::string line = "NOTE:";
    std::size_t at = 0;
    while (at < value.size()) {
        std::size_t take = 75 - line.size();
        // Not inside a character: a fold is no place to cut one.
        while (at + take < value.size() && (value[at + take] & 0xC0) == 0x80)
            --take;
        line.append(value, at, take);
        at += take;
        out << line << "\r\n";
        line.assign(1, ' ');
    }
    out << "END:VCARD\r\n";
    return out ? 0 : 1;
}

int Split(const char* file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::vector<std::string> cards = store::SplitCards(bytes);
    std::printf("split: %zu card(s) of %zu bytes; peak %ld MB\n", cards.size(), bytes.size(),
                PeakKilobytes() / 1024);
    return 0;
}

int Import(const char* file) {
    // An empty iPod in a fresh folder, its cards in windows-1252, as the plan looks up which
    // cards are already there.
    std::string root = (std::filesystem::temp_directory_path() / "kinfolio-bench-XXXXXX").string();
    if (::mkdtemp(root.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::filesystem::create_directory(std::filesystem::path(root) / "Contacts");
    const store::ContactsFolder folder(SystemFiles(), root, "windows-1252");
    const store::ImportPlan plan = store::PlanImport(folder, {file});
    std::printf("import: %zu card(s), %zu unreadable; peak %ld MB\n", plan.people,
                plan.unreadable.size(), PeakKilobytes() / 1024);
    for (const auto& problem : plan.unreadable)
        std::printf("  %s\n", problem.message.c_str());
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return plan.unreadable.empty() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string step = argc > 1 ? argv[1] : "";
    if (step == "make" && argc == 4)
        return Make(std::atol(argv[2]), argv[3]);
    if (step == "split" && argc == 3)
        return Split(argv[2]);
    if (step == "import" && argc == 3)
        return Import(argv[2]);
    std::fprintf(stderr, "usage: import_memory_bench make MEGABYTES FILE | split FILE | "
                         "import FILE\n");
    return 2;
}
