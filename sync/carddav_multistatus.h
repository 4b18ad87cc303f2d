#pragma once
// The WebDAV multistatus answer (RFC 4918), with the properties CardDAV discovery, listing and
// fetching ask for (RFC 6352, RFC 5397, RFC 6578).

#include <QByteArray>
#include <QString>

#include <string>
#include <vector>

namespace contactsync::carddav {

// One <response>: the properties that came with status 200.
struct DavResponse {
    QString href;
    // The response's own status where it has one (404: gone); 0 where its propstats speak.
    int status = 0;
    QString etag;
    QByteArray addressData;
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

} // namespace contactsync::carddav
