#include "sync/carddav_multistatus.h"

#include "sync/source.h"

#include <QXmlStreamReader>

namespace contactsync::carddav {
namespace {

constexpr QStringView kDav = u"DAV:";
constexpr QStringView kCardDav = u"urn:ietf:params:xml:ns:carddav";
constexpr QStringView kCalendarServer = u"http://calendarserver.org/ns/";

bool Is(const QXmlStreamReader& xml, QStringView ns, QStringView name) {
    return xml.namespaceUri() == ns && xml.name() == name;
}

// The text of the first <href> inside the current element, which is consumed.
QString InnerHref(QXmlStreamReader& xml) {
    QString href;
    while (xml.readNextStartElement()) {
        if (Is(xml, kDav, u"href") && href.isEmpty())
            href = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    return href;
}

void ReadResourceType(QXmlStreamReader& xml, DavResponse& props) {
    while (xml.readNextStartElement()) {
        if (Is(xml, kDav, u"collection"))
            props.collection = true;
        else if (Is(xml, kCardDav, u"addressbook"))
            props.addressBook = true;
        xml.skipCurrentElement();
    }
}

void ReadProp(QXmlStreamReader& xml, DavResponse& props) {
    while (xml.readNextStartElement()) {
        if (Is(xml, kDav, u"getetag"))
            props.etag = xml.readElementText().trimmed();
        else if (Is(xml, kCardDav, u"address-data"))
            props.addressData = xml.readElementText().toUtf8();
        else if (Is(xml, kDav, u"displayname"))
            props.displayName = xml.readElementText().trimmed();
        else if (Is(xml, kDav, u"sync-token"))
            props.syncToken = xml.readElementText().trimmed();
        else if (Is(xml, kCalendarServer, u"getctag"))
            props.ctag = xml.readElementText().trimmed();
        else if (Is(xml, kDav, u"current-user-principal"))
            props.principal = InnerHref(xml);
        else if (Is(xml, kCardDav, u"addressbook-home-set"))
            props.homeSet = InnerHref(xml);
        else if (Is(xml, kDav, u"resourcetype"))
            ReadResourceType(xml, props);
        else
            xml.skipCurrentElement();
    }
}

void KeepFound(const DavResponse& found, DavResponse& into) {
    auto take = [](const auto& value, auto& target) {
        if (!value.isEmpty())
            target = value;
    };
    take(found.etag, into.etag);
    take(found.addressData, into.addressData);
    take(found.displayName, into.displayName);
    take(found.syncToken, into.syncToken);
    take(found.ctag, into.ctag);
    take(found.principal, into.principal);
    take(found.homeSet, into.homeSet);
    into.collection = into.collection || found.collection;
    into.addressBook = into.addressBook || found.addressBook;
}

void ReadPropstat(QXmlStreamReader& xml, DavResponse& response) {
    DavResponse found;
    int status = 0;
    while (xml.readNextStartElement()) {
        if (Is(xml, kDav, u"prop"))
            ReadProp(xml, found);
        else if (Is(xml, kDav, u"status"))
            status = ParseStatusLine(xml.readElementText());
        else
            xml.skipCurrentElement();
    }
    if (status >= 200 && status < 300)
        KeepFound(found, response);
}

DavResponse ReadResponse(QXmlStreamReader& xml) {
    DavResponse response;
    while (xml.readNextStartElement()) {
        if (Is(xml, kDav, u"href"))
            response.href = xml.readElementText().trimmed();
        else if (Is(xml, kDav, u"status"))
            response.status = ParseStatusLine(xml.readElementText());
        else if (Is(xml, kDav, u"propstat"))
            ReadPropstat(xml, response);
        else
            xml.skipCurrentElement();
    }
    return response;
}

} // namespace

int ParseStatusLine(const QString& line) {
    const QStringList parts = line.simplified().split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/"))
        return 0;
    bool ok = false;
    const int code = parts[1].toInt(&ok);
    return ok ? code : 0;
}

Multistatus ParseMultistatus(const QByteArray& body, const std::string& where) {
    QXmlStreamReader xml(body);
    if (!xml.readNextStartElement() || !Is(xml, kDav, u"multistatus"))
        throw SourceError(where + ": the server's answer is not a WebDAV multistatus.");
    Multistatus result;
    while (xml.readNextStartElement()) {
        if (Is(xml, kDav, u"response"))
            result.responses.push_back(ReadResponse(xml));
        else if (Is(xml, kDav, u"sync-token"))
            result.syncToken = xml.readElementText().trimmed();
        else
            xml.skipCurrentElement();
    }
    if (xml.hasError())
        throw SourceError(where + ": the server's multistatus can't be read (" +
                          xml.errorString().toStdString() + ", line " +
                          std::to_string(xml.lineNumber()) + ").");
    return result;
}

} // namespace contactsync::carddav
