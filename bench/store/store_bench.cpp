// Lists 10,000 and 100,000 cards with ListCardNames and reads 10,000 cards with
// ReadCardFile, and does the same work the plainest way in the same run: readdir and a
// sort by keys made once per name; a whole-file read. Then reads 10,000 cards of other
// writers (the real cards of other programs, repeated) against whole-file reads of them.
// Prints each figure and the ratio.
//
//   store_bench [folder] [other writers' cards]
//   (cards are made in a fresh folder under folder, /tmp by default, each set in the Contacts
//   folder of an iPod root of its own)
#include "platform/filesystem.h"
#include "store/store.h"
#include "tests/support/system_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string CardName(int i) {
    // Mixed letter case, so that the case-blind order has work to do.
    static const char* const first[] = {"Jane", "adam", "Lucie", "zed", "Marie", "bob"};
    static const char* const last[] = {"Doe", "brown", "Tremblay", "Curie", "smith", "Ng"};
    char name[64];
    std::snprintf(name, sizeof name, "%s %s %06d", first[i % 6], last[(i / 6) % 6],
                  (i * 7919) % 1000003);
    return name;
}

std::string CardText(const std::string& name) {
    store::ContactCard card;
    card.FirstName = name;
    card.LastName = "Doe";
    card.Address = "12 Elm Road";
    card.City = "Halifax";
    card.ProvinceState = "NS";
    card.Country = "Canada";
    card.Phone = "902-555-0143";
    card.Email = "someone@example.org";
    std::string text;
    for (const auto& line : store::BuildCardLines(card))
        text += line + "\r\n";
    return text;
}

void MakeCards(const fs::path& folder, int count) {
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        std::string name = CardName(i);
        std::ofstream(folder / (name + ".vcf"), std::ios::binary) << CardText(name);
    }
}

// The best of runs of each, in milliseconds, the two taking turns so that both meet the
// same load of the machine.
std::pair<double, double> Time(int runs, const std::function<void()>& store,
                               const std::function<void()>& plain) {
    double bestStore = 1e300, bestPlain = 1e300;
    auto once = [](const std::function<void()>& work) {
        auto start = Clock::now();
        work();
        return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    for (int i = 0; i < runs; ++i) {
        bestPlain = std::min(bestPlain, once(plain));
        bestStore = std::min(bestStore, once(store));
    }
    return {bestStore, bestPlain};
}

// readdir, one key per name (ASCII letters folded, then the locale's strxfrm), and a sort
// of the keys: the least any listing in the contact-name order can do.
std::vector<std::string> PlainListing(const fs::path& folder, locale_t locale) {
    std::vector<std::pair<std::string, std::string>> keyed;
    DIR* dir = ::opendir(folder.c_str());
    while (dirent* entry = ::readdir(dir)) {
        std::size_t length = std::strlen(entry->d_name);
        if (length < 4 || ::strcasecmp(entry->d_name + length - 4, ".vcf") != 0)
            continue;
        std::string name(entry->d_name, length - 4);
        std::string folded = name;
        for (char& c : folded)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string key(folded.size() + 1, '\0');
        std::size_t need = ::strxfrm_l(key.data(), folded.c_str(), key.size(), locale);
        if (need >= key.size()) {
            key.assign(need + 1, '\0');
            ::strxfrm_l(key.data(), folded.c_str(), key.size(), locale);
        }
        key.resize(need);
        keyed.emplace_back(std::move(key), std::move(name));
    }
    ::closedir(dir);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> names;
    names.reserve(keyed.size());
    for (auto& entry : keyed)
        names.push_back(std::move(entry.second));
    return names;
}

std::size_t PlainRead(const std::string& fileName) {
    int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    ::fstat(fd, &st);
    std::string text(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t got = static_cast<std::size_t>(::read(fd, text.data(), text.size()));
    ::close(fd);
    return got;
}

// Copies the .vcf files of from into folder, repeated until there are count of them.
std::vector<std::string> CopyCards(const fs::path& from, const fs::path& folder, int count) {
    std::vector<fs::path> sources;
    for (const auto& entry : fs::directory_iterator(from))
        if (entry.path().extension() == ".vcf")
            sources.push_back(entry.path());
    std::sort(sources.begin(), sources.end());
    std::vector<std::string> files;
    if (sources.empty())
        return files;
    fs::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const fs::path& source = sources[static_cast<std::size_t>(i) % sources.size()];
        char prefix[32];
        std::snprintf(prefix, sizeof prefix, "%05d ", i);
        std::string name = prefix + source.filename().string();
        fs::copy_file(source, folder / name);
        files.push_back(name);
    }
    return files;
}

void Report(const char* what, double store, double plain) {
    std::printf("%-34s store %9.2f ms   baseline %9.2f ms   ratio %.2f\n", what, store, plain,
                store / plain);
}

} // namespace

int main(int argc, char** argv) {
    fs::path base = argc > 1 ? argv[1] : "/tmp";
    const fs::path otherWriters = argc > 2 ? argv[2] : KINFOLIO_OTHER_WRITERS;
    std::string pattern = (base / "kinfolio-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path work = pattern;
    int status = 0;
    locale_t locale = ::newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        locale = ::newlocale(LC_COLLATE_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(0));

    platform::FileSystem& files = SystemFiles();
    for (int count : {10000, 100000}) {
        const fs::path root = work / std::to_string(count);
        const fs::path folder = root / "Contacts";
        MakeCards(folder, count);
        const store::ContactsFolder contacts(files, root.string());
        const int runs = count > 10000 ? 5 : 11;
        std::size_t listed = 0, plainListed = 0;
        PlainListing(folder, locale); // warm the folder's cache
        auto [listing, plain] = Time(
            runs, [&] { listed = store::ListCardNames(contacts).size(); },
            [&] { plainListed = PlainListing(folder, locale).size(); });
        if (listed != static_cast<std::size_t>(count) || plainListed != listed) {
            std::fprintf(stderr, "listed %zu and %zu of %d cards\n", listed, plainListed, count);
            status = 1;
        }
        char what[64];
        std::snprintf(what, sizeof what, "list %d cards", count);
        Report(what, listing, plain);

        if (count == 10000) {
            auto names = store::ListCardNames(contacts);
            std::vector<std::string> cardFiles;
            for (const auto& name : names)
                cardFiles.push_back(name + ".vcf");
            std::size_t bytes = 0, cards = 0;
            for (const auto& file : cardFiles) // warm the files' cache
                bytes += PlainRead(contacts.PathOf(file));
            auto [reading, plainRead] = Time(
                runs,
                [&] {
                    for (const auto& file : cardFiles)
                        cards += store::ReadCardFile(contacts, file).LastName.size();
                },
                [&] {
                    for (const auto& file : cardFiles)
                        bytes += PlainRead(contacts.PathOf(file));
                });
            Report("read 10000 cards", reading, plainRead);
            if (cards == 0 || bytes == 0)
                status = 1;
        }
    }
    {
        const fs::path root = work / "other-writers";
        const std::vector<std::string> cardFiles =
            fs::is_directory(otherWriters) ? CopyCards(otherWriters, root / "Contacts", 10000)
                                           : std::vector<std::string>();
        if (cardFiles.empty()) {
            std::printf("read 10000 cards of other writers: no cards at %s\n",
                        otherWriters.c_str());
        } else {
            const store::ContactsFolder contacts(files, root.string());
            store::ListCardNames(contacts);
            std::size_t bytes = 0, fields = 0;
            for (const auto& file : cardFiles) // warm the files' cache
                bytes += PlainRead(contacts.PathOf(file));
            auto [reading, plainRead] = Time(
                11,
                [&] {
                    for (const auto& file : cardFiles) {
                        store::ContactCard card = store::ReadCardFile(contacts, file);
                        fields += card.FirstName.size() + card.Email.size();
                    }
                },
                [&] {
                    for (const auto& file : cardFiles)
                        bytes += PlainRead(contacts.PathOf(file));
                });
            Report("read 10000 cards of other writers", reading, plainRead);
            if (fields == 0 || bytes == 0)
                status = 1;
        }
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    return status;
}
