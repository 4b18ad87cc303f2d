// The mapping of a vCard onto the eleven fields of a ContactCard, over the model's
// properties or straight over the reader's views (ReadContactCard).
#include "store/ascii_utf8.h"
#include "store/lines.h"
#include "store/vcard.h"
#include "store/vcard_lexer.h"
#include "store/vcard_values.h"

#include <climits>

namespace store {

namespace {

using namespace internal;

// Lower is more preferred: PREF=n, TYPE=pref as 1, neither last.
int PreferenceRank(std::string_view pref, bool typedPref) {
    // Quotes and blanks are skipped, and any other character that is no digit voids the number.
    // The check against 1000 comes before each multiplication, so rank can't exceed 1000 * 10 + 9
    // = 10009 and can't overflow.
    int rank = 0;
    for (char c : pref) {
        if (c == '"' || c == ' ')
            continue;
        if (c < '0' || c > '9' || rank > 1000) {
            rank = 0;
            break;
        }
        rank = rank * 10 + (c - '0');
    }
    // Zero stands for an absent, unreadable or zero PREF, and the TYPE then decides.
    if (rank > 0)
        return rank;
    return typedPref ? 1 : INT_MAX;
}

// What the mapping asks of a property, over the model's properties.
class ModelProperty {
public:
    // Keeps a pointer only: the VCardProperty must outlive this wrapper.
    explicit ModelProperty(const VCardProperty& property) : property_(&property) {}
    // An exact comparison is enough, as the model's names are in upper case already;
    // ViewedProperty has names as written and must ignore case.
    bool Is(std::string_view upperName) const { return property_->name == upperName; }
    bool HasType(std::string_view type) const { return property_->HasType(type); }
    int Rank() const {
        return PreferenceRank(property_->Param("PREF"), property_->HasType("PREF"));
    }
    const std::string& Text() const { return property_->value; }
    std::vector<std::string> Parts() const { return property_->Components(); }
    const VCardProperty& Source() const { return *property_; }

private:
    const VCardProperty* property_;
};

// The same over the views of a RawReader: only what the mapping takes is decoded.
class ViewedProperty {
public:
    // Holds pointers to the raw property and the reader and a view of the version, so the cards
    // and the reader must outlive it.
    ViewedProperty(const RawProperty& property, const RawReader& reader, std::string_view version)
        : property_(&property), reader_(&reader), version_(version) {}
    bool Is(std::string_view upperName) const {
        return EqualsAsciiNoCase(property_->name, upperName);
    }
    // Goes through every TYPE parameter, not just the first: "TEL;HOME;FAX" arrives as two of
    // them, and stopping at HOME would make the fax a phone.
    bool HasType(std::string_view type) const {
        const ParamView* params = reader_->ParamsOf(*property_);
        for (std::size_t i = 0; i < property_->paramCount; ++i)
            if (EqualsAsciiNoCase(params[i].first, "TYPE") &&
                TypeListHas(Unquoted(params[i].second), type))
                return true;
        return false;
    }
    int Rank() const {
        return PreferenceRank(Unquoted(reader_->Param(*property_, "PREF")), HasType("PREF"));
    }
    // Decodes anew at each call and returns a new string, unlike ModelProperty::Text, which refers
    // to the stored one.
    std::string Text() const { return TextOf(Escaped(), HasBackslashEscapes(version_)); }
    std::vector<std::string> Parts() const {
        return SplitComponents(Escaped(), HasBackslashEscapes(version_));
    }

private:
    // Backslash escapes are still in the result, because Parts has to tell an escaped ";" from one
    // that separates components. The lexer leaves quotes around parameter values, so they are
    // taken off here.
    std::string Escaped() const {
        return EscapedText(property_->value, UpperAscii(property_->name),
                           Unquoted(reader_->Param(*property_, "ENCODING")),
                           Unquoted(reader_->Param(*property_, "CHARSET")), reader_->Source());
    }

    const RawProperty* property_;
    const RawReader* reader_;
    std::string_view version_;
};

// Writers may leave out trailing components: "N:Smith" has no index 1, which reads as empty.
std::string Component(const std::vector<std::string>& components, std::size_t index) {
    return index < components.size() ? components[index] : std::string();
}

template <class Property>
const Property* First(const std::vector<Property>& properties, std::string_view name) {
    for (const auto& property : properties)
        if (property.Is(name))
            return &property;
    return nullptr;
}

// The most preferred of the properties of that name, else the first; nullptr when none.
template <class Property>
const Property* Preferred(const std::vector<Property>& properties, std::string_view name) {
    const Property* best = nullptr;
    int bestRank = INT_MAX;
    for (const auto& property : properties) {
        if (!property.Is(name))
            continue;
        int rank = property.Rank();
        // The null test lets in a first property without a preference, whose INT_MAX is not below
        // bestRank. Ties keep the earlier one. Three EMAILs with no preference, PREF=2 and
        // TYPE=pref rank INT_MAX, 2 and 1, so the third wins.
        if (best == nullptr || rank < bestRank) {
            best = &property;
            bestRank = rank;
        }
    }
    return best;
}

// used, when given, receives the properties that gave the fields other than the names.

// FirstName and LastName from N, else FN, else ORG's first component.
template <class Property>
void MapName(const std::vector<Property>& properties, ContactCard& result) {
    std::vector<std::string> name;
    if (const Property* n = First(properties, "N"))
        name = n->Parts();
    // N lists the family name first, then the given name. An N that has neither, such as one with
    // only a title, falls through to FN, and an empty FN to ORG.
    if (!Component(name, 0).empty() || !Component(name, 1).empty()) {
        result.LastName = OneLine(Component(name, 0));
        result.FirstName = OneLine(Component(name, 1));
    } else if (const Property* fn = First(properties, "FN"); fn != nullptr && !fn->Text().empty()) {
        result.FirstName = OneLine(fn->Text());
    } else if (const Property* org = First(properties, "ORG")) {
        // Takes the first component with text, so "ORG:;Sales" gives "Sales".
        for (const auto& component : org->Parts())
            if (!component.empty()) {
                result.FirstName = OneLine(component);
                break;
            }
    }
}

// The phone (the first home one, else the first that is no fax) and the fax.
template <class Property>
std::pair<const Property*, const Property*> PhoneAndFax(const std::vector<Property>& properties) {
    const Property* phone = nullptr;
    const Property* homePhone = nullptr;
    const Property* fax = nullptr;
    for (const auto& tel : properties) {
        if (!tel.Is("TEL"))
            continue;
        // The fax test comes first and ends the turn, so a number typed both home and fax can't
        // become the phone. From "TEL;WORK:1", "TEL;HOME;FAX:2" and "TEL;HOME:3" the phone is 3
        // and the fax 2. A card with only fax numbers has no phone.
        if (tel.HasType("FAX")) {
            if (fax == nullptr)
                fax = &tel;
            continue;
        }
        if (phone == nullptr)
            phone = &tel;
        if (homePhone == nullptr && tel.HasType("HOME"))
            homePhone = &tel;
    }
    return {homePhone != nullptr ? homePhone : phone, fax};
}

// The home address, else the preferred, else the first; nullptr when none.
template <class Property> const Property* AddressOf(const std::vector<Property>& properties) {
    // Home goes before preference: an ADR typed home wins over a work one with PREF=1.
    for (const auto& adr : properties)
        if (adr.Is("ADR") && adr.HasType("HOME"))
            return &adr;
    return Preferred(properties, "ADR");
}

template <class Property> void MapAddress(const Property& address, ContactCard& result) {
    // The components of ADR are, from index 0: post-office box, extended address, street,
    // locality, region, postal code, country. ";;1 Main St;Springfield;IL;62701;USA" gives Address
    // "1 Main St", City "Springfield 62701", ProvinceState "IL" and Country "USA".
    const auto parts = address.Parts();
    std::string street;
    for (std::size_t i = 0; i < 3; ++i) {
        std::string part = OneLine(Component(parts, i));
        if (part.empty())
            continue;
        if (!street.empty())
            street += ", ";
        street += part;
    }
    result.Address = std::move(street);
    result.City = OneLine(Component(parts, 3));
    std::string postalCode = OneLine(Component(parts, 5));
    // Without a locality the postal code stands alone, with no blank before it.
    if (!postalCode.empty())
        result.City += result.City.empty() ? postalCode : " " + postalCode;
    result.ProvinceState = OneLine(Component(parts, 4));
    result.Country = OneLine(Component(parts, 6));
}

// used, when given, receives the properties that gave the fields other than the names.
template <class Property>
ContactCard Map(const std::vector<Property>& properties,
                std::vector<const Property*>* used = nullptr) {
    ContactCard result;
    // Takes null, so callers needn't check. No property is recorded twice: phone and fax exclude
    // each other, and the rest are looked up under names of their own.
    auto use = [used](const Property* property) {
        if (used != nullptr && property != nullptr)
            used->push_back(property);
    };
    MapName(properties, result);

    const auto [phone, fax] = PhoneAndFax(properties);
    if (phone != nullptr)
        result.Phone = PhoneNumber(phone->Text());
    if (fax != nullptr)
        result.Fax = PhoneNumber(fax->Text());
    use(phone);
    use(fax);

    const Property* email = Preferred(properties, "EMAIL");
    if (email != nullptr)
        result.Email = OneLine(email->Text());
    use(email);

    const Property* address = AddressOf(properties);
    if (address != nullptr)
        MapAddress(*address, result);
    use(address);

    const Property* url = First(properties, "URL");
    if (url != nullptr)
        result.Website = OneLine(url->Text());
    const Property* note = First(properties, "NOTE");
    if (note != nullptr)
        result.Note = WithCrLf(note->Text());
    use(url);
    use(note);
    return result;
}

} // namespace

ContactCard TakeContactCard(VCard& card, std::vector<const VCardProperty*>* used) {
    std::string note;
    // The text has to leave before the mapping runs, or Map would copy it. Only the first NOTE is
    // emptied, the one that Map picks too.
    for (VCardProperty& property : card.properties)
        if (property.name == "NOTE") {
            note = std::move(property.value);
            // A moved-from string has unspecified content, so it is cleared explicitly.
            property.value.clear();
            break;
        }
    ContactCard result = MapToContactCard(card, used);
    // Replaces the empty note that Map made. The emptied property stayed in the card, so Map still
    // found it and reported it in used.
    result.Note = WithCrLf(std::move(note));
    return result;
}

ContactCard MapToContactCard(const VCard& card, std::vector<const VCardProperty*>* used) {
    std::vector<ModelProperty> properties;
    properties.reserve(card.properties.size());
    for (const auto& property : card.properties)
        properties.emplace_back(property);
    // These pointers lead into the local wrappers, so they are exchanged for the card's own
    // properties before returning. used is appended to, not cleared, and its pointers hold only
    // while card.properties is left unchanged.
    std::vector<const ModelProperty*> mapped;
    ContactCard result = Map(properties, used != nullptr ? &mapped : nullptr);
    if (used != nullptr)
        for (const ModelProperty* property : mapped)
            used->push_back(&property->Source());
    return result;
}

std::optional<ContactCard> ReadContactCard(std::string_view bytes,
                                           const std::string& fallbackEncoding) {
    // Must name every property that Map asks for: the reader drops the others, and a field whose
    // property is missing here would stay empty without any error.
    static const std::vector<std::string_view> kMapped = {"N",     "FN",  "ORG", "TEL",
                                                          "EMAIL", "ADR", "URL", "NOTE"};
    // Declared before the cards and wrappers, whose views and pointers lead into it.
    RawReader reader(bytes, fallbackEncoding);
    std::vector<RawCard> cards = reader.Read(1, kMapped);
    if (cards.empty())
        return std::nullopt;
    std::vector<ViewedProperty> properties;
    // The wrappers point at the elements of the card's property list, which must not change from
    // here on.
    properties.reserve(cards.front().properties.size());
    for (const auto& property : cards.front().properties)
        properties.emplace_back(property, reader, cards.front().version);
    // Values are decoded only here, into strings of the result, so nothing returned refers to the
    // reader.
    return Map(properties);
}

} // namespace store
