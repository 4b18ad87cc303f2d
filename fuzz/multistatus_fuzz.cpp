// The reader of a CardDAV server's multistatus, which comes from the network: any bytes are
// either refused with SourceError or read, and read the same whether they come whole or in
// two pieces cut where the input's first byte says.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "sync/carddav_multistatus.h"
#include "sync/source.h"

namespace {

using contactsync::carddav::DavResponse;
using contactsync::carddav::MultistatusReader;

struct Read {
    std::vector<DavResponse> responses;
    QString syncToken;
};

bool Same(const DavResponse& a, const DavResponse& b) {
    return a.href == b.href && a.status == b.status && a.etag == b.etag &&
           a.addressData == b.addressData && a.cardTooLarge == b.cardTooLarge &&
           a.displayName == b.displayName && a.principal == b.principal &&
           a.homeSet == b.homeSet && a.syncToken == b.syncToken && a.ctag == b.ctag &&
           a.collection == b.collection && a.addressBook == b.addressBook;
}

// The responses read from pieces; nullopt where the reader refused them.
std::optional<Read> ReadPieces(const std::vector<QByteArray>& pieces) {
    Read read;
    try {
        MultistatusReader reader("fuzz", [&](DavResponse&& response) {
            read.responses.push_back(std::move(response));
        });
        for (const QByteArray& piece : pieces)
            reader.Add(piece);
        read.syncToken = reader.Finish();
    } catch (const contactsync::SourceError&) {
        return std::nullopt;
    }
    return read;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const QByteArray body(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    const qsizetype cut = body.isEmpty() ? 0 : data[0] % (body.size() + 1);
    const std::optional<Read> whole = ReadPieces({body});
    const std::optional<Read> cutUp = ReadPieces({body.left(cut), body.mid(cut)});
    if (whole.has_value() != cutUp.has_value())
        std::abort();
    if (!whole)
        return 0;
    if (whole->syncToken != cutUp->syncToken || whole->responses.size() != cutUp->responses.size())
        std::abort();
    for (std::size_t i = 0; i < whole->responses.size(); ++i)
        if (!Same(whole->responses[i], cutUp->responses[i]))
            std::abort();
    return 0;
}
