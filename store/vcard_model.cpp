// The model of vCard files: cards of properties with their parameters and decoded values.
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

// The property of the model that a raw property of the reader gives; the reader's joined
// lines it came from are let go.
void FillProperty(VCardProperty& property, const RawProperty& raw, RawReader& reader,
                  std::string_view version) {
    const bool escapes = HasBackslashEscapes(version);
    property.group = std::string(raw.group);
    property.name = UpperAscii(raw.name);
    const ParamView* params = reader.ParamsOf(raw);
    for (std::size_t i = 0; i < raw.paramCount; ++i)
        property.params.emplace_back(UpperAscii(params[i].first),
                                     ParamValue(params[i].second, version));
    property.backslashEscapes = escapes;
    std::string escaped = EscapedText(raw.value, property.name, property.Param("ENCODING"),
                                      property.Param("CHARSET"), reader.Source());
    // One copy of the text where nothing reads the others: a note can be most of the card.
    const bool structured = IsStructuredProperty(property.name);
    if (structured || IsBinaryProperty(property.name))
        property.rawValue = std::string(raw.value);
    if (structured)
        property.escapedValue = escaped;
    property.value = TextOf(std::move(escaped), escapes);
    reader.Release(raw);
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

std::vector<VCard> ParseVCards(std::string_view bytes, const std::string& fallbackEncoding,
                               std::size_t maxCards) {
    RawReader reader(bytes, fallbackEncoding);
    std::vector<VCard> cards;
    for (const RawCard& raw : reader.Read(maxCards, {})) {
        VCard& card = cards.emplace_back();
        card.version = std::string(raw.version);
        card.position = raw.position;
        card.properties.reserve(raw.properties.size());
        for (const RawProperty& rawProperty : raw.properties)
            FillProperty(card.properties.emplace_back(), rawProperty, reader, raw.version);
    }
    return cards;
}

} // namespace store
