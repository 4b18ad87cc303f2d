/*
 * Reads vCard files one card at a time and hands each to a callback as a planned card with a file
 * name and bytes. Read goes through the files in order, ReadFile pulls cards from a stream, and
 * Take converts and names each one. Trouble with a file or card goes to the problem callback and
 * the reading goes on; only the card callback can stop it, by returning false. SplitCards uses the
 * same stream on bytes in memory.
 */
#include "store/book_reader.h"

#include <cstring>

#include "store/card_naming.h"
#include "store/card_stream.h"
#include "store/internal.h"
#include "store/person_card.h"

namespace store {

namespace {

// Two conditions get plainer words than the system's; other messages get a full stop added.
std::string Detail(const std::error_code& ec) {
    if (ec == std::errc::operation_not_supported)
        return "It is a device, pipe or socket, not a file.";
    if (ec == std::errc::is_a_directory)
        return "It is a folder.";
    return ec.message() + ".";
}

} // namespace

namespace internal {

BookReader::BookReader(const ContactsFolder& folder, OnCard card, OnProblem problem)
    : fs_(folder.Files()), encoding_(folder.CardEncoding()), card_(std::move(card)),
      problem_(std::move(problem)) {}

bool BookReader::Read(const std::vector<std::string>& files) {
    // False means that the card callback asked to stop, not that a file failed, and it leaves the
    // remaining files unread.
    for (const std::string& file : files)
        if (!ReadFile(file))
            return false;
    return true;
}

bool BookReader::ReadFile(const std::string& file) {
    platform::FileSystem& fs = fs_;
    std::error_code ec;
    std::unique_ptr<platform::File> open = fs.OpenFile(file, platform::OpenMode::Read, ec);
    if (!open) {
        Problem({file, 0}, "Cannot open file", fs.NativePath(file), Detail(ec));
        return true;
    }
    // The stream reads through a reference to the open file, so the file must be declared before
    // it and outlive it.
    CardStream stream([&open](char* buffer, std::size_t size, std::error_code& e) {
        return open->Read(buffer, size, e);
    });
    std::string text;
    for (bool any = false;;) {
        const CardStream::Result result = stream.Next(text, ec);
        const CardSource source{file, stream.Position()};
        switch (result) {
        case CardStream::Result::Card:
            // Set before Take, so a file whose cards are all refused is not also reported as
            // holding no card.
            any = true;
            if (!Take(source, text))
                return false;
            continue;
        case CardStream::Result::CutOff:
            problem_({source, "Cannot read " + DescribeSource(source) +
                                  ". It ends before its END:VCARD line: the file may "
                                  "have been cut off."});
            // Cards ahead of the cut have already been handed on and stay so; the next file
            // follows.
            return true;
        case CardStream::Result::Failed:
            Problem({file, 0}, "Cannot read file", fs.NativePath(file), Detail(ec));
            return true;
        case CardStream::Result::End:
            if (!any)
                Problem({file, 0}, "Cannot read file", fs.NativePath(file),
                        "It holds no contact card (vCard).");
            return true;
        }
    }
}

void BookReader::Problem(const CardSource& source, const char* what, const std::string& path,
                         const std::string& detail) {
    problem_({source, FileMessage(what, path, detail)});
}

// Returns true for a refused card too, since its problem has been reported and the next may be
// good. The text is moved from, so the caller must not use it again until the stream has refilled
// it.
bool BookReader::Take(const CardSource& source, std::string& text) {
    CardOfPerson person;
    try {
        person = PersonOf(std::move(text), encoding_);
    } catch (const EncodingRefusal& refusal) {
        // This refusal has its own handler because it is reported as a problem of writing, with
        // Kind::Write, unlike the read problems below.
        problem_({source, "Cannot write " + DescribeSource(source) + ". " + refusal.what(),
                  ImportProblem::Kind::Write});
        return true;
    } catch (const StoreError& error) {
        problem_({source, "Cannot read " + DescribeSource(source) + ". " + error.what()});
        return true;
    }
    const std::string name = PersonName(person.fields);
    if (name.empty()) {
        problem_({source, "Cannot read " + DescribeSource(source) +
                              ". It has no name, organisation or e-mail address."});
        return true;
    }
    PlannedCard card;
    card.source = source;
    // The name is chosen after every check, so a refused card claims none. taken_ belongs to the
    // reader, so names are weighed across all its files, not just this one.
    card.fileName = UniqueName(name, taken_);
    card.bytes = std::move(person.bytes);
    card.leftOut = person.leftOut;
    return card_(card);
}

} // namespace internal

std::string DescribeSource(const CardSource& source) {
    const std::string file = "\"" + source.file + "\"";
    // Position 0 stands for the file as a whole; position 3 in a.vcf gives: card 3 of "a.vcf".
    if (source.position == 0)
        return file;
    return "card " + std::to_string(source.position) + " of " + file;
}

std::vector<std::string> SplitCards(std::string_view bytes) {
    // The lambda plays the file: each call copies out what fits and drops it from the front of the
    // view, until it returns 0 once nothing is left.
    internal::CardStream stream([&bytes](char* buffer, std::size_t size, std::error_code&) {
        const std::size_t count = std::min(size, bytes.size());
        std::memcpy(buffer, bytes.data(), count);
        bytes.remove_prefix(count);
        return count;
    });
    std::vector<std::string> cards;
    std::string card;
    std::error_code ec;
    // Any result but a card ends the loop, so an unfinished last card is left out without notice
    // and the ones before it are returned.
    while (stream.Next(card, ec) == internal::CardStream::Result::Card)
        cards.push_back(std::move(card));
    return cards;
}

} // namespace store
