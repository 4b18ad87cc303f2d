#include <algorithm>

#include "platform/folder_path.h"
#include "store/book_reader.h"
#include "store/card_naming.h"
#include "store/import.h"
#include "store/internal.h"

namespace store {

namespace {

using internal::LowerAscii;

// The .vcf files of a folder, in name order; its subfolders are left alone.
std::vector<std::string> CardFilesOf(platform::FileSystem& fs, const std::string& path,
                                     const platform::FileNames& names) {
    const std::string folder = platform::WithSeparator(path);
    std::vector<std::string> found;
    for (std::string_view name : names)
        if (platform::MatchesFilePattern(name, "*.vcf") &&
            fs.KindOf(folder + std::string(name)) == platform::PathKind::File)
            found.push_back(folder + std::string(name));
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return LowerAscii(a) < LowerAscii(b);
    });
    return found;
}

std::vector<std::string> ImportFiles(platform::FileSystem& fs,
                                     const std::vector<std::string>& paths,
                                     std::vector<ImportProblem>& problems) {
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        if (fs.KindOf(path) != platform::PathKind::Folder) {
            files.push_back(path);
            continue;
        }
        platform::FileNames names;
        std::error_code ec;
        if (!fs.ListFolder(path, names, ec)) {
            problems.push_back({{path, 0},
                                internal::FileMessage("Cannot open folder", fs.NativePath(path),
                                                      ec.message() + ".")});
            continue;
        }
        const std::vector<std::string> found = CardFilesOf(fs, path, names);
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

} // namespace

ImportPlan PlanImport(const ContactsFolder& folder, const std::vector<std::string>& paths) {
    ImportPlan plan;
    plan.files = ImportFiles(folder.Files(), paths, plan.unreadable);
    plan.listingProblems = plan.unreadable.size();
    const internal::FolderNames present(folder);
    internal::BookReader reader(
        folder,
        [&](PlannedCard& card) {
            ++plan.people;
            plan.leftOut += card.leftOut;
            if (present.Holds(card.fileName))
                ++plan.alreadyThere;
            return true;
        },
        [&](ImportProblem problem) {
            internal::FileProblem(std::move(problem), plan.unreadable, plan.unwritable);
        });
    reader.Read(plan.files);
    return plan;
}

std::vector<PlannedCard> PlannedCards(const ContactsFolder& folder,
                                      const std::vector<std::string>& files) {
    std::vector<PlannedCard> cards;
    internal::BookReader reader(
        folder,
        [&](PlannedCard& card) {
            cards.push_back(std::move(card));
            return true;
        },
        [](ImportProblem) {});
    reader.Read(files);
    return cards;
}

} // namespace store
