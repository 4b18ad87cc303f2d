#include <algorithm>

#include "store/book_reader.h"
#include "store/card_naming.h"
#include "store/import.h"
#include "store/internal.h"
#include "store/staging.h"
#include "store/writer_lock.h"

namespace store {

namespace {

using internal::FolderNames;
using internal::NextFreeName;

// Cards are written without a flush each (thousands of flushes cost many times the writing);
// the volume is synced once whenever the import ends. A sync that fails is the import's
// failure, unless a card had failed already.
void Sync(const ContactsFolder& folder, ImportSummary& summary, const CardSource& last) {
    if (summary.Written() == 0)
        return;
    platform::FileSystem& fs = folder.Files();
    std::error_code ec;
    if (!fs.SyncVolume(folder.Path(), ec) && !summary.failure)
        summary.failure = ImportProblem{last, internal::FileMessage("Cannot write file",
                                                                    fs.NativePath(folder.Path()),
                                                                    ec.message() + ".")};
}

// Writes the cards one by one as the reader hands them over.
class ImportRun {
public:
    ImportRun(const ContactsFolder& folder, const ImportPlan& plan, ExistingCards existing,
              const ImportProgress& progress)
        : folder_(folder), existing_(existing), progress_(progress), total_(plan.people),
          present_(folder), written_(folder, FolderNames::kNothingYet), staging_(folder) {}

    ImportSummary Run(const ImportPlan& plan) {
        internal::BookReader reader(
            folder_, [this](PlannedCard& card) { return Write(card); },
            [this](ImportProblem problem) {
                internal::FileProblem(std::move(problem), summary_.unreadable, summary_.unwritable);
            });
        // The files are read again: only what listing the folders found stands as it was.
        summary_.unreadable.assign(plan.unreadable.begin(),
                                   plan.unreadable.begin() + plan.listingProblems);
        reader.Read(plan.files);
        Sync(folder_, summary_, last_);
        return std::move(summary_);
    }

private:
    bool Write(PlannedCard& card) {
        ++done_;
        std::string fileName = card.fileName;
        // A card that came since the question is one already there as well.
        bool there = present_.Holds(fileName);
        // A card of this import may hold the name already: the volume takes names that
        // differ in the letter case of letters outside ASCII for one. That is another
        // person, who keeps it; this one takes the next free "… N.vcf".
        if (!there && written_.Holds(fileName))
            fileName = NextFreeName(folder_, fileName);
        try {
            if (!there || existing_ == ExistingCards::Replace)
                last_ = card.source;
            // Another import may write the name meanwhile: then it is one already there.
            if (!there &&
                !internal::WriteNewCardBytes(folder_, fileName, card.bytes, staging_.Folder())) {
                there = true;
                // A folder of that name is no card.
                internal::RequireFileOrNothing(folder_.Files(), folder_.PathOf(fileName));
            }
            if (there && existing_ == ExistingCards::Replace)
                internal::WriteCardBytes(folder_, fileName, card.bytes, false);
        } catch (const StoreError& error) {
            summary_.failure = ImportProblem{card.source, error.what()};
            return false;
        }
        if (there && existing_ == ExistingCards::Skip) {
            ++summary_.skipped;
        } else {
            written_.Add(fileName);
            ++(there ? summary_.replaced : summary_.imported);
            summary_.leftOut += card.leftOut;
        }
        return Continue();
    }

    // False when the user stopped the import after the card just handled.
    bool Continue() {
        total_ = std::max(total_, done_);
        if (progress_ && !progress_(done_, total_) && done_ < total_) {
            summary_.cancelled = true;
            return false;
        }
        return true;
    }

    const ContactsFolder& folder_;
    ExistingCards existing_;
    const ImportProgress& progress_;
    std::size_t total_;
    std::size_t done_ = 0;
    ImportSummary summary_;
    CardSource last_;
    // Read again: the folder may have changed while the user was asked.
    const FolderNames present_;
    FolderNames written_;
    const internal::StagingFolder staging_;
};

} // namespace

ImportSummary RunImport(const ContactsFolder& folder, const ImportPlan& plan,
                        ExistingCards existing, const ImportProgress& progress,
                        const LockWait& wait) {
    const WriterLock lock(folder, wait);
    internal::RemoveLeftoverStaging(folder);
    ImportRun run(folder, plan, existing, progress);
    return run.Run(plan);
}

} // namespace store
