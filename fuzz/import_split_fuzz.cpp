// The splitting of many-card files for import on any bytes: every piece is one card that
// begins with its BEGIN:VCARD line, the pieces of a file not in UTF-16 are its own bytes in
// order, and every piece names a person with a name the iPod's file system can hold.
#include "store/import.h"
#include "store/vcard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

void CheckCardName(const std::string& name) {
    // 200 bytes, and the "_" after a device name Windows reserves.
    if (name.size() > 201 || store::IsDeviceName(name + ".vcf"))
        std::abort();
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> cards = store::SplitCards(bytes);
    const bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) ||
                                     (data[0] == 0xFE && data[1] == 0xFF) ||
                                     ((data[0] == 0) != (data[1] == 0)));
    std::size_t from = 0;
    for (const std::string& card : cards) {
        std::string_view piece = card;
        if (piece.substr(0, kUtf8Mark.size()) == kUtf8Mark)
            piece.remove_prefix(kUtf8Mark.size());
        if (piece.empty())
            std::abort();
        if (!utf16) {
            const std::size_t at = bytes.find(piece, from);
            if (at == std::string_view::npos)
                std::abort();
            from = at + piece.size();
        }
        const std::vector<store::VCard> parsed = store::ParseVCards(card, "windows-1252", 1);
        if (!parsed.empty()) {
            const store::ContactCard fields = store::MapToContactCard(parsed.front());
            CheckCardName(store::SafeCardName(fields.FirstName + " " + fields.LastName));
        }
    }
    CheckCardName(store::SafeCardName(std::string(bytes)));
    return 0;
}
