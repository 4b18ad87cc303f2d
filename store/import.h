#pragma once
// Import of address-book files (.vcf, any number of cards each) as one card file per person.
// Standard C++ only.
//
// An import runs in two steps: PlanImport reads the files and names every card without
// touching the iPod except to look up which cards are already there; RunImport reads them
// again and writes them. Between the two the caller asks the user once what to do about the
// cards already there. Files are read as streams: memory grows with the largest card, not
// with the number of cards.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/store.h"

namespace store {

// Where a card of an import came from: the file as the user named it and the card's place
// in it (1 for the first card of the file; 0 when the whole file is meant).
struct CardSource {
    std::string file;
    std::size_t position = 0;
};

// "card 3 of "/home/jo/contacts.vcf"", or the file alone for position 0.
std::string DescribeSource(const CardSource& source);

// One person ready to be written.
struct PlannedCard {
    CardSource source;
    // The card file's name in the contacts folder ("Jane Doe.vcf", "Jane Doe 2.vcf").
    std::string fileName;
    // The whole card file: the writer's lines, then what else the iPod shows, in the card
    // encoding with CR LF line ends.
    std::string bytes;
    // The card's properties that were not carried over (photos, sounds, keys, X- ...).
    std::size_t leftOut = 0;
};

struct ImportProblem {
    enum class Kind {
        Read,  // a file or folder that can't be read, a card that can't be understood
        Write, // a card read fine whose text the card encoding can't hold
    };
    CardSource source;
    std::string message;
    Kind kind = Kind::Read;
};

// What an import will do, found by reading every card once without writing any.
struct ImportPlan {
    // The .vcf files to read, in order: the files named, and the .vcf files of the folders
    // named in name order (their subfolders left alone).
    std::vector<std::string> files;
    std::size_t people = 0;       // cards to write, one per person
    std::size_t alreadyThere = 0; // of them, people whose card is in the contacts folder
    std::size_t leftOut = 0;      // properties not carried over
    // Folders and files that could not be read and cards that could not be understood
    // (the first listingProblems of them found while listing the folders named), and cards
    // whose text the card encoding can't hold; they are left out of the import.
    std::vector<ImportProblem> unreadable;
    std::vector<ImportProblem> unwritable;
    std::size_t listingProblems = 0;

    std::size_t AlreadyThere() const { return alreadyThere; }
};

// Reads the files and folders (absolute paths of the system) and plans one card per person;
// one card is in memory at a time. Nothing fails: what can't be read or written is listed.
// Needs the contacts folder only to look up which cards are already there.
ImportPlan PlanImport(const ContactsFolder& folder, const std::vector<std::string>& paths);

// One person of a card's text as an import writes them, for a sync that reads its cards
// from elsewhere than files.
struct PersonCard {
    // The person part of the card file's name ("Jane Doe"), safe for the iPod.
    std::string name;
    // The card's UID; empty when it has none (and for a card this program wrote).
    std::string uid;
    // The whole card file, as PlannedCard's bytes.
    std::string bytes;
    std::size_t leftOut = 0;
};

// The person of one card's text (one BEGIN:VCARD ... END:VCARD), written in the card
// encoding (a contacts folder's CardEncoding()). Throws StoreError, whose message names no
// file, for a card that can't be read or has no name, and EncodingRefusal (a StoreError) for
// text the card encoding can't hold; IsEncodingRefusal tells them apart.
PersonCard PersonOfCard(std::string text, const std::string& encoding);
bool IsEncodingRefusal(const StoreError& error);

// The cards an import of the files would write, in order, each named and built; for tests
// and tools (it holds them all).
std::vector<PlannedCard> PlannedCards(const ContactsFolder& folder,
                                      const std::vector<std::string>& files);

// The text of every card of a file, in file order: from each line that begins with
// "BEGIN:VCARD" (letter case ignored, leading blanks allowed) up to and including the line
// that ends it. Line ends are kept. A card that the file ends before its END:VCARD line is
// left out. A file in UTF-16 (by its byte-order mark) is handed over as UTF-8 with a UTF-8
// byte-order mark in front of each card.
std::vector<std::string> SplitCards(std::string_view bytes);

// The part of a file name that stands for a person: characters that the iPod's FAT file
// system can't hold in a name (\ / : * ? " < > |, control characters) become "_", and an
// over-long name is cut at a character boundary, and a device name gets an "_" (see
// AvoidDeviceName).
std::string SafeCardName(const std::string& name);

// True when Windows takes the file name for a device whatever its extension: CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9 (and their forms with a superscript
// digit), in any letter case, before the name's first dot with blanks at the end aside
// ("Con.vcf", "nul .txt", "Aux.tar.gz").
bool IsDeviceName(std::string_view fileName);

// The person part of a card's file name, with "_" after a device name Windows would take it
// for ("Con" becomes "Con_", "Aux .x" becomes "Aux_ .x"), so that the card opens as a file on
// Windows; other names as they are.
std::string AvoidDeviceName(std::string person);

// Why a name can't be that of a card file in the contacts folder on every system the iPod
// is used on: not a plain name (a folder separator, "." or "..", characters FAT can't hold),
// a device name, longer than FAT holds, or not ending in ".vcf"; empty when it can.
std::string CardNameProblem(std::string_view fileName);

enum class ExistingCards {
    Replace, // write over the cards already there
    Skip,    // leave them, and the people they stand for, as they are
};

struct ImportSummary {
    std::size_t imported = 0; // new cards written
    std::size_t replaced = 0; // cards written over ones already there
    std::size_t skipped = 0;  // people left out because their card was already there
    std::size_t leftOut = 0;  // properties not carried over, over all written cards
    std::vector<ImportProblem> unreadable;
    std::vector<ImportProblem> unwritable;
    // Cancelled by the user: the cards written until then stay.
    bool cancelled = false;
    // The write that failed and stopped the import (a full or vanished iPod); the cards
    // written before it stay, whole.
    std::optional<ImportProblem> failure;

    std::size_t Written() const { return imported + replaced; }
    // Every card was imported or skipped.
    bool Complete() const {
        return unreadable.empty() && unwritable.empty() && !failure && !cancelled;
    }
};

// Told the number of cards handled so far and in all, after each card; returning false
// stops the import after the card just written.
using ImportProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Writes the planned cards into the contacts folder, each whole or not at all (through a
// temporary file and a rename), and stops at the first card that can't be written. A card of
// the name that appears meanwhile (another import) counts as one already there. First removes
// what imports that were killed left behind. Holds the iPod's writer lock (writer_lock.h)
// while it runs, waiting as wait says while another sync or import holds it; throws
// StoreError when it can't be had.
ImportSummary RunImport(const ContactsFolder& folder, const ImportPlan& plan,
                        ExistingCards existing, const ImportProgress& progress = {},
                        const std::function<bool(bool first)>& wait = {});

// The summary in a few lines for the user: what was imported, replaced, skipped and left
// out, and which cards could not be read or written.
std::string DescribeSummary(const ImportSummary& summary);
// The summary's counts alone, a line each.
std::string DescribeCounts(const ImportSummary& summary);
// Why the import stopped, if it did, then each card or file that could not be read or
// written: a message each.
std::vector<std::string> DescribeProblems(const ImportSummary& summary);
// Why the import stopped or was cancelled; empty when it ran to its end.
std::string DescribeOutcome(const ImportSummary& summary);

// Removes what imports that were killed left on the iPod (their staging folders, see
// RunImport); one that is running is left alone. Called at start-up.
void RemoveImportLeftovers(const ContactsFolder& folder);

} // namespace store
