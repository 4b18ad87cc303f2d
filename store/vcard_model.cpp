// The model of vCard files: cards of properties with their parameters and decoded values.
#include <optional>

#include "store/ascii_utf8.h"
#include "store/vcard.h"
#include "store/vcard_lexer.h"
#include "store/vcard_values.h"

namespace store {

namespace {

using namespace internal;

std::string_view ParamOf(const std::vector<std::pair<std::string, std::string>>& params,
                         std::string_view name) {
    for (const auto& param : params)
        if (param.first == name)
            return param.second;
    return {};
}

// The property's group, name and parameters, copied out of the reader.
void FillHeader(VCardProperty& property, const RawProperty& raw, const RawReader& reader,
                std::string_view version) {
    property.group = std::string(raw.group);
    property.name = UpperAscii(raw.name);
    const ParamView* params = reader.ParamsOf(raw);
    for (std::size_t i = 0; i < raw.paramCount; ++i)
        property.params.emplace_back(UpperAscii(params[i].first),
                                     ParamValue(params[i].second, version));
    property.backslashEscapes = HasBackslashEscapes(version);
}

// The property's value from its text with the escapes still in; the reader's joined lines it
// came from are let go.
void FillValue(VCardProperty& property, const RawProperty& raw, RawReader& reader,
               std::string escaped) {
    // One copy of the text where nothing reads the others: a note can be most of the card.
    const bool structured = IsStructuredProperty(property.name);
    if (structured || IsBinaryProperty(property.name))
        property.rawValue = std::string(raw.value);
    if (structured)
        property.escapedValue = escaped;
    property.value = TextOf(std::move(escaped), property.backslashEscapes);
    reader.Release(raw);
}

// The property of the model that a raw property of the reader gives.
void FillProperty(VCardProperty& property, const RawProperty& raw, RawReader& reader,
                  std::string_view version) {
    FillHeader(property, raw, reader, version);
    FillValue(property, raw, reader,
              EscapedText(raw.value, property.name, property.Param("ENCODING"),
                          property.Param("CHARSET"), reader.Source()));
}

// Where a property of the model stands among the cards, and the raw one it comes from.
struct PropertyAt {
    std::size_t card = 0, property = 0;
    const RawProperty* raw = nullptr;
};

// The model of the raw cards; the property at deferred gets its header only.
std::vector<VCard> Model(const std::vector<RawCard>& raws, RawReader& reader,
                         const PropertyAt& deferred) {
    std::vector<VCard> cards;
    cards.reserve(raws.size());
    for (const RawCard& raw : raws) {
        VCard& card = cards.emplace_back();
        card.version = std::string(raw.version);
        card.position = raw.position;
        card.properties.reserve(raw.properties.size());
        for (const RawProperty& rawProperty : raw.properties) {
            VCardProperty& property = card.properties.emplace_back();
            if (&rawProperty == deferred.raw)
                FillHeader(property, rawProperty, reader, raw.version);
            else
                FillProperty(property, rawProperty, reader, raw.version);
        }
    }
    return cards;
}

// The string that holds the raw value: the card's text or a line the reader joined; nullptr
// for a value in the reader's conversion of a UTF-16 text.
std::string* HolderOf(const RawProperty& raw, std::string& text, RawReader& reader) {
    return RawReader::StandsIn(raw.value, text) ? &text : reader.KeptHolding(raw);
}

// The largest value that holds at least a quarter of the memory of the string it stands in:
// what that memory is worth handing over to. Structured and binary properties keep their raw
// value beside it, and are left out.
PropertyAt LargestValueIn(const std::vector<RawCard>& raws, std::string& text, RawReader& reader) {
    PropertyAt largest;
    for (std::size_t c = 0; c < raws.size(); ++c)
        for (std::size_t p = 0; p < raws[c].properties.size(); ++p) {
            const RawProperty& raw = raws[c].properties[p];
            const std::size_t size = raw.value.size();
            if (largest.raw != nullptr && size <= largest.raw->value.size())
                continue;
            const std::string* holder = HolderOf(raw, text, reader);
            if (holder == nullptr || size < holder->capacity() / 4 ||
                IsStructuredProperty(UpperAscii(raw.name)) ||
                IsBinaryProperty(UpperAscii(raw.name)))
                continue;
            largest = {c, p, &raw};
        }
    return largest;
}

} // namespace

std::string VCardProperty::Param(std::string_view paramName) const {
    return std::string(ParamOf(params, paramName));
}

bool VCardProperty::HasType(std::string_view type) const {
    for (const auto& param : params)
        if (param.first == "TYPE" && TypeListHas(param.second, type))
            return true;
    return false;
}

std::vector<std::string> VCardProperty::Components() const {
    if (IsStructuredProperty(name))
        return SplitComponents(escapedValue, backslashEscapes);
    return SplitComponents(value, false);
}

std::string VCardProperty::DecodedBinary() const {
    switch (TransferOf(ParamOf(params, "ENCODING"))) {
    case Transfer::Base64:
        return DecodeBase64(rawValue);
    case Transfer::QuotedPrintable:
        return DecodeQuotedPrintable(rawValue);
    case Transfer::None:
        break;
    }
    return rawValue;
}

const VCardProperty* VCard::Find(std::string_view propertyName) const {
    for (const auto& property : properties)
        if (property.name == propertyName)
            return &property;
    return nullptr;
}

std::vector<VCard> TakeVCards(std::string&& bytes, const std::string& fallbackEncoding,
                              std::size_t maxCards) {
    std::string text = std::move(bytes); // let go when this returns, unless a value takes it
    RawReader reader(text, fallbackEncoding);
    const std::vector<RawCard> raws = reader.Read(maxCards, {});
    const PropertyAt largest = LargestValueIn(raws, text, reader);
    std::vector<VCard> cards = Model(raws, reader, largest);
    if (largest.raw == nullptr)
        return cards;
    const RawProperty& raw = *largest.raw;
    VCardProperty& property = cards[largest.card].properties[largest.property];
    std::optional<std::string> escaped =
        EscapedTextUnlessAsWritten(raw.value, property.name, property.Param("ENCODING"),
                                   property.Param("CHARSET"), reader.Source());
    if (!escaped) {
        // The value as written is its text: the memory it stands in becomes the value's.
        std::string* holder = HolderOf(raw, text, reader);
        const std::size_t at = static_cast<std::size_t>(raw.value.data() - holder->data());
        std::string value = std::move(*holder);
        value.resize(at + raw.value.size());
        value.erase(0, at);
        escaped = std::move(value);
    }
    FillValue(property, raw, reader, std::move(*escaped));
    return cards;
}

std::vector<VCard> ParseVCards(std::string_view bytes, const std::string& fallbackEncoding,
                               std::size_t maxCards) {
    RawReader reader(bytes, fallbackEncoding);
    return Model(reader.Read(maxCards, {}), reader, PropertyAt{});
}

} // namespace store
