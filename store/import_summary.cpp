/*
 * Turns an import's counts and problems into text for the user, without changing the summary.
 * DescribeOutcome says why an import ended early and is empty otherwise. DescribeProblems and
 * DescribeSummary both put it before the problem messages, the first as separate lines, the second
 * as one text with the counts in between.
 */
#include "store/import.h"

namespace store {

namespace {

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Each message brings its own line break in front, so the text passed in must not end with one.
void AppendProblems(std::string& text, const std::vector<ImportProblem>& problems) {
    for (const ImportProblem& problem : problems)
        text += "\n  " + problem.message;
}

std::string Counts(const ImportSummary& summary, bool withProblems) {
    std::string text;
    text += "Imported: " + std::to_string(summary.imported) + "\n";
    text += "Replaced: " + std::to_string(summary.replaced) + "\n";
    text += "Skipped (already on the iPod): " + std::to_string(summary.skipped) + "\n";
    text += "Left out (photos, sounds, keys, X- properties and the like): " +
            Count(summary.leftOut, "property", "properties") + "\n";
    text += "Could not be read: " + Count(summary.unreadable.size(), "card", "cards");
    if (withProblems)
        AppendProblems(text, summary.unreadable);
    // The card whose write stopped the import is one that could not be written.
    const std::size_t unwritten = summary.unwritable.size() + (summary.failure ? 1 : 0);
    // The failure is counted here but its message is not listed beneath, as DescribeOutcome gives
    // it: two unwritable cards and a failure read "3 cards" with two messages.
    text += "\nCould not be written: " + Count(unwritten, "card", "cards");
    if (withProblems)
        AppendProblems(text, summary.unwritable);
    return text;
}

} // namespace

std::string DescribeOutcome(const ImportSummary& summary) {
    // Tested before cancelled, so a summary with both set reports the failure.
    if (summary.failure)
        return "The import stopped after " + Count(summary.Written(), "card", "cards") +
               " had been written. " + summary.failure->message;
    if (summary.cancelled)
        return "The import was cancelled after " + Count(summary.Written(), "card", "cards") +
               " had been written.";
    return {};
}

std::string DescribeCounts(const ImportSummary& summary) {
    return Counts(summary, false);
}

std::vector<std::string> DescribeProblems(const ImportSummary& summary) {
    std::vector<std::string> lines;
    if (std::string outcome = DescribeOutcome(summary); !outcome.empty())
        lines.push_back(std::move(outcome));
    for (const auto* problems : {&summary.unreadable, &summary.unwritable})
        for (const ImportProblem& problem : *problems)
            lines.push_back(problem.message);
    return lines;
}

std::string DescribeSummary(const ImportSummary& summary) {
    std::string text = DescribeOutcome(summary);
    // The blank line is added only after an outcome, so a completed import's text begins with the
    // counts.
    if (!text.empty())
        text += "\n\n";
    return text + Counts(summary, true);
}

} // namespace store
