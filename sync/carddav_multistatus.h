#pragma once
// The WebDAV multistatus answer (RFC 4918), with the properties CardDAV discovery, listing and
// fetching ask for (RFC 6352, RFC 5397, RFC 6578), read as it comes: each <response> is handed
// on once whole, so that only one is held at a time, however long the answer.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QXmlStreamReader>

#include <functional>
#include <string>
#include <vector>

namespace contactsync::carddav {

// The most of one card (address-data) a server may send, in characters: a card larger than
// this is not held but named (DavResponse::cardTooLarge). Photos make the largest cards; no
// contact's card comes near it.
constexpr qsizetype kMaxCardLength = 16 << 20;

// One <response>: the properties that came with status 200.
struct DavResponse {
    QString href;
    // The response's own status where it has one (404: gone); 0 where its propstats speak.
    int status = 0;
    QString etag;
    QByteArray addressData;
    // Its address-data was longer than kMaxCardLength, and left out.
    bool cardTooLarge = false;
    QString displayName;
    QString principal;
    QString homeSet;
    QString syncToken;
    // The collection's CS:getctag: changes whenever any of its resources does.
    QString ctag;
    bool collection = false;
    bool addressBook = false;
};

struct Multistatus {
    std::vector<DavResponse> responses;
    // The top-level sync-token of a sync-collection answer.
    QString syncToken;
};

// Throws SourceError naming where (the address asked) when body is not a multistatus.
Multistatus ParseMultistatus(const QByteArray& body, const std::string& where);

// The status code of an "HTTP/1.1 404 Not Found" line; 0 when it is none.
int ParseStatusLine(const QString& line);

using TakeResponse = std::function<void(DavResponse&& response)>;

// A multistatus read piece by piece as it arrives, each <response> handed to take as soon as
// it is whole. Errors are SourceErrors naming where: not a multistatus, not well-formed, an
// element other than a card longer than 64 kB or nested deeper than 64.
class MultistatusReader {
public:
    MultistatusReader(std::string where, TakeResponse take);

    // Reads as far as the pieces so far go, handing on each response completed.
    void Add(QByteArrayView piece);
    // The whole answer has come: throws unless it was a whole multistatus. Its top-level
    // sync-token.
    QString Finish();

    // The elements read, among others.
    enum class Element;

private:
    struct Open {
        Element element;
        // Its text is kept (a property's value, an href, a status).
        bool kept;
    };

    void Read();
    void Start();
    void End();
    void Text();
    Element Parent() const;
    [[noreturn]] void Fail(const std::string& why) const;

    QXmlStreamReader xml_;
    std::string where_;
    TakeResponse take_;
    std::vector<Open> open_;
    QString text_;
    DavResponse response_;
    DavResponse found_;
    int propstatStatus_ = 0;
    QString syncToken_;
    bool started_ = false;
};

} // namespace contactsync::carddav
