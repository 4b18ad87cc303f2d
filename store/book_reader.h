#pragma once
// An import's reading of its address-book files: every card in order, one in memory at a
// time, each person named uniquely within the import. The plan and the run read the same
// way.

#include <functional>
#include <string>
#include <vector>

#include "platform/filesystem.h"
#include "store/contacts_folder.h"
#include "store/import.h"
#include "store/name_set.h"

namespace store::internal {

// card is called for each card, problem for what can't be read or written; card returns
// false to stop.
class BookReader {
public:
    using OnCard = std::function<bool(PlannedCard&)>;
    using OnProblem = std::function<void(ImportProblem)>;

    BookReader(const ContactsFolder& folder, OnCard card, OnProblem problem);

    // False when stopped by card.
    bool Read(const std::vector<std::string>& files);

private:
    bool ReadFile(const std::string& file);
    void Problem(const CardSource& source, const char* what, const std::string& path,
                 const std::string& detail);
    bool Take(const CardSource& source, std::string& text);

    platform::FileSystem& fs_;
    const std::string& encoding_;
    OnCard card_;
    OnProblem problem_;
    NameSet taken_;
};

// Hands a problem to the list its kind belongs in.
inline void FileProblem(ImportProblem problem, std::vector<ImportProblem>& unreadable,
                        std::vector<ImportProblem>& unwritable) {
    (problem.kind == ImportProblem::Kind::Read ? unreadable : unwritable)
        .push_back(std::move(problem));
}

} // namespace store::internal
