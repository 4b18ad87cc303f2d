#pragma once
// The eleven fields of a contact, in one table: the caption the forms show, the line of
// this program's card that holds it, the layout objects of Add Contact and View Contact
// that edit and show it, and the label that captions it. Standard C++ only: the windows look
// their objects up by name.

#include "store/store.h"

#include <array>
#include <string>
#include <string_view>

namespace store {

// The beginnings of this program's card lines, in the order of the card, letter case as
// written. Reading ignores letter case.
namespace card_line {
inline constexpr std::string_view kBegin = "begin:vcard";
inline constexpr std::string_view kVersion = "version:3.0";
inline constexpr std::string_view kName = "n:";      // n:Last;First
inline constexpr std::string_view kFullName = "fn:"; // fn:Last First
inline constexpr std::string_view kNote = "note:";
inline constexpr std::string_view kPhone = "tel;home:";
inline constexpr std::string_view kFax = "tel;fax:";
inline constexpr std::string_view kAddress = "adr;home:;;"; // ;;Address;City;Province;;Country
inline constexpr std::string_view kWebsite = "url;home:";
inline constexpr std::string_view kEmail = "email;pref;internet:";
inline constexpr std::string_view kEnd = "end:vcard";

// The lines that carry the fields: the ones a card must have to be read as this program's.
inline constexpr std::array<std::string_view, 7> kOfFields{kName,    kNote,    kPhone, kFax,
                                                           kAddress, kWebsite, kEmail};
} // namespace card_line

struct Field {
    std::string_view caption; // as the forms label it, without the colon
    std::string ContactCard::*member;
    std::string_view line;              // the card line that holds it (card_line)
    std::string_view addContactObject;  // the layout object of Add Contact that edits it
    std::string_view viewContactObject; // the layout object of View Contact that shows it
    std::string_view labelObject;       // the label that captions it, in both layouts
};

// In the order of the Add Contact window. The note is the one field of many lines.
inline constexpr std::array<Field, 11> kFields{{
    {"First Name", &ContactCard::FirstName, card_line::kName, "Edit1", "Edit1", "Label1"},
    {"Last Name", &ContactCard::LastName, card_line::kName, "Edit7", "Edit7", "Label9"},
    {"Address", &ContactCard::Address, card_line::kAddress, "Edit5", "Edit5", "Label5"},
    {"City", &ContactCard::City, card_line::kAddress, "Edit8", "Edit8", "Label10"},
    {"Province/State", &ContactCard::ProvinceState, card_line::kAddress, "Edit9", "Edit9", "Label11"},
    {"Country", &ContactCard::Country, card_line::kAddress, "Edit10", "Edit10", "Label12"},
    {"Phone", &ContactCard::Phone, card_line::kPhone, "Edit3", "Edit3", "Label3"},
    {"Fax", &ContactCard::Fax, card_line::kFax, "Edit4", "Edit4", "Label4"},
    {"E-mail Address", &ContactCard::Email, card_line::kEmail, "Edit2", "Edit2", "Label2"},
    {"Website", &ContactCard::Website, card_line::kWebsite, "Edit6", "Edit6", "Label6"},
    {"Note", &ContactCard::Note, card_line::kNote, "Memo1", "Memo1", "Label7"},
}};

inline bool IsNoteField(const Field& field) {
    return field.member == &ContactCard::Note;
}

} // namespace store
