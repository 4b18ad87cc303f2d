#pragma once
// The WebDAV requests the CardDAV source sends, answered by a multistatus.

#include "sync/carddav_http.h"
#include "sync/carddav_multistatus.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

namespace contactsync::carddav {

// PROPFIND with the given <prop> children (in the DAV: namespace as D:, CardDAV as C:,
// CalendarServer's as CS:).
// Throws SourceError naming the address and status unless the answer is a multistatus.
Multistatus Propfind(HttpClient& http, const QUrl& url, int depth, const QByteArray& props);

// The body of a PROPFIND for those <prop> children.
QByteArray PropfindBody(const QByteArray& props);

// REPORT with the given body; the answer as it came, for the caller to judge its status.
HttpResponse Report(HttpClient& http, const QUrl& url, int depth, const QByteArray& body);

// The multistatus of an answer with status 207; throws SourceError otherwise.
Multistatus ExpectMultistatus(const HttpResponse& response);

// Throws SourceError unless the answer's status is 207 (a multistatus).
void Expect207(const HttpResponse& response);

// An answer read as it came.
struct StreamedAnswer {
    // Its body empty: a multistatus went to take, any other body nowhere.
    HttpResponse response;
    // The multistatus's top-level sync-token.
    QString syncToken;
};

// Sends the request; where the answer is a multistatus (207), each of its <response>s goes to
// take as soon as it has come whole, so that no answer is held whole. Throws SourceError where
// the multistatus can't be read, and what take throws.
StreamedAnswer SendStreamed(HttpClient& http, const QByteArray& method, const QUrl& url,
                            int depth, const QByteArray& body, const TakeResponse& take);

// The path an href names, relative to the address it came from, percent-encoded as the
// server spells it: what an entry's ref is and what a multiget sends back.
QString PathOf(const QUrl& base, const QString& href);

// Whether two paths name the same collection (a trailing slash or not).
bool SameCollection(const QString& a, const QString& b);

} // namespace contactsync::carddav
