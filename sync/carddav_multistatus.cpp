/*
 * Turns a WebDAV multistatus that arrives in pieces into one DavResponse after another, without
 * holding the whole document. Add feeds the XML parser and Read drains it; Start, Text and End
 * keep a stack of the open elements and store a value when its element closes. Properties gather
 * in found_, move to response_ when their propstat closes with a 2xx status, and go to the
 * callback when the response closes. Finish has to follow the last Add: it alone notices an answer
 * that was cut short.
 */
#include "sync/carddav_multistatus.h"

#include "sync/source.h"

#include <QStringList>

#include <utility>

namespace contactsync::carddav {

// Other stands for unknown elements and also for known ones found in the wrong place.
enum class MultistatusReader::Element {
    Other,
    Multistatus,
    Response,
    Href,
    Status,
    Propstat,
    Prop,
    Etag,
    AddressData,
    DisplayName,
    SyncToken,
    Ctag,
    Principal,
    HomeSet,
    ResourceType,
    Collection,
    AddressBook,
};

namespace {

using Element = MultistatusReader::Element;

constexpr QStringView kDav = u"DAV:";
constexpr QStringView kCardDav = u"urn:ietf:params:xml:ns:carddav";
constexpr QStringView kCalendarServer = u"http://calendarserver.org/ns/";

// Any text but a card's: an href, an ETag, a token, a name.
constexpr qsizetype kMaxTextLength = 64 << 10;
constexpr std::size_t kMaxDepth = 64;

struct Known {
    QStringView ns;
    QStringView name;
    Element element;
};

// Matched by namespace URI, so the prefix a server picks doesn't matter. A new element needs a row
// here, its parent in Belongs and, if its text counts, a case in HasValue.
constexpr Known kKnown[] = {
    {kDav, u"multistatus", Element::Multistatus},
    {kDav, u"response", Element::Response},
    {kDav, u"href", Element::Href},
    {kDav, u"status", Element::Status},
    {kDav, u"propstat", Element::Propstat},
    {kDav, u"prop", Element::Prop},
    {kDav, u"getetag", Element::Etag},
    {kCardDav, u"address-data", Element::AddressData},
    {kDav, u"displayname", Element::DisplayName},
    {kDav, u"sync-token", Element::SyncToken},
    {kCalendarServer, u"getctag", Element::Ctag},
    {kDav, u"current-user-principal", Element::Principal},
    {kCardDav, u"addressbook-home-set", Element::HomeSet},
    {kDav, u"resourcetype", Element::ResourceType},
    {kDav, u"collection", Element::Collection},
    {kCardDav, u"addressbook", Element::AddressBook},
};

// Where each element means something: inside which parent.
bool Belongs(Element parent, Element child) {
    switch (parent) {
    case Element::Multistatus:
        return child == Element::Response || child == Element::SyncToken;
    case Element::Response:
        return child == Element::Href || child == Element::Status || child == Element::Propstat;
    case Element::Propstat:
        return child == Element::Prop || child == Element::Status;
    case Element::Prop:
        return child == Element::Etag || child == Element::AddressData ||
               child == Element::DisplayName || child == Element::SyncToken ||
               child == Element::Ctag || child == Element::Principal ||
               child == Element::HomeSet || child == Element::ResourceType;
    case Element::ResourceType:
        return child == Element::Collection || child == Element::AddressBook;
    case Element::Principal:
    case Element::HomeSet:
        return child == Element::Href;
    // Other admits no child, so everything beneath an unknown element is ignored too: an href
    // inside an unknown property can't replace the response's own.
    default:
        return false;
    }
}

// Text elsewhere, such as the line breaks and indents between elements, is not collected.
bool HasValue(Element element) {
    switch (element) {
    case Element::Href:
    case Element::Status:
    case Element::Etag:
    case Element::AddressData:
    case Element::DisplayName:
    case Element::SyncToken:
    case Element::Ctag:
        return true;
    default:
        return false;
    }
}

Element Identify(const QXmlStreamReader& xml) {
    for (const Known& known : kKnown)
        if (xml.namespaceUri() == known.ns && xml.name() == known.name)
            return known.element;
    return Element::Other;
}

// A response may hold several successful propstats. An empty value doesn't overwrite one found
// earlier, and the flags only ever turn on.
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

} // namespace

// "HTTP/1.1 200 OK" gives 200; "200 OK" or a code that is no number gives 0, which is outside 2xx,
// so the properties under it are dropped.
int ParseStatusLine(const QString& line) {
    const QStringList parts = line.simplified().split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/"))
        return 0;
    bool ok = false;
    const int code = parts[1].toInt(&ok);
    return ok ? code : 0;
}

MultistatusReader::MultistatusReader(std::string where, TakeResponse take)
    : where_(std::move(where)), take_(std::move(take)) {}

// A piece may end anywhere, even inside a tag: the parser keeps the rest until more comes.
// Exceptions from parsing and from the callback come out of here.
void MultistatusReader::Add(QByteArrayView piece) {
    xml_.addData(piece.toByteArray());
    Read();
}

QString MultistatusReader::Finish() {
    if (!started_)
        throw SourceError(where_ + ": the server's answer is not a WebDAV multistatus.");
    // Elements still open mean the data stopped before the root was closed. The parser's own words
    // are used where it has an error to tell.
    if (!open_.empty())
        Fail(xml_.hasError() ? xml_.errorString().toStdString() : "it ends too soon");
    return syncToken_;
}

void MultistatusReader::Read() {
    // Each turn takes a token of the data added; the loop ends where the data does.
    for (;;) {
        switch (xml_.readNext()) {
        case QXmlStreamReader::StartElement:
            Start();
            break;
        case QXmlStreamReader::EndElement:
            End();
            break;
        case QXmlStreamReader::Characters:
            Text();
            break;
        case QXmlStreamReader::EndDocument:
            return;
        case QXmlStreamReader::Invalid:
            // While data is still coming, this error only means that the parser has used up what
            // it has; it resumes after the next addData.
            if (xml_.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                return;
            if (!started_)
                throw SourceError(where_ + ": the server's answer is not a WebDAV multistatus.");
            // Fail throws, so control doesn't run on into the default case.
            Fail(xml_.errorString().toStdString());
        default:
            break;
        }
    }
}

// Start calls this before pushing its element and End after popping it, so both get the enclosing
// element.
MultistatusReader::Element MultistatusReader::Parent() const {
    return open_.empty() ? Element::Other : open_.back().element;
}

void MultistatusReader::Start() {
    // Unknown elements count as well. With 64 open, the next one fails.
    if (open_.size() == kMaxDepth)
        Fail("its elements are nested deeper than " + std::to_string(kMaxDepth));
    Element element = Identify(xml_);
    if (!started_) {
        if (element != Element::Multistatus)
            throw SourceError(where_ + ": the server's answer is not a WebDAV multistatus.");
        started_ = true;
        open_.push_back({element, false});
        return;
    }
    if (!Belongs(Parent(), element))
        element = Element::Other;
    // Starts from an empty record, so nothing carries over from the response before.
    if (element == Element::Response)
        response_ = {};
    else if (element == Element::Propstat) {
        found_ = {};
        propstatStatus_ = 0;
    } else if (element == Element::Collection)
        found_.collection = true;
    else if (element == Element::AddressBook)
        found_.addressBook = true;
    // One buffer serves whichever element is innermost, so it is emptied at each start.
    text_.clear();
    open_.push_back({element, HasValue(element)});
}

void MultistatusReader::Text() {
    if (open_.empty() || !open_.back().kept)
        return;
    const bool card = open_.back().element == Element::AddressData;
    // The parser may deliver one element's text in several tokens. The length is tested before
    // appending, so the buffer doesn't grow past the limit; text of exactly the limit is still
    // kept.
    if (text_.size() + xml_.text().size() <= (card ? kMaxCardLength : kMaxTextLength)) {
        text_ += xml_.text();
        return;
    }
    if (!card)
        Fail("an element is longer than " + std::to_string(kMaxTextLength >> 10) + " kB");
    // Not held: the response is handed on without it, to be named.
    response_.cardTooLarge = true;
    // The card's remaining text is now skipped by the test at the top, and End stores no address
    // data. Assigning a new string also lets go of the memory.
    open_.back().kept = false;
    text_ = QString();
}

void MultistatusReader::End() {
    if (open_.empty())
        return;
    // A copy, because pop_back destroys the entry.
    const Open closed = open_.back();
    open_.pop_back();
    const Element parent = Parent();
    const QString value = closed.kept ? std::exchange(text_, QString()) : QString();
    switch (closed.element) {
    case Element::Response:
        take_(std::exchange(response_, DavResponse{}));
        break;
    case Element::Propstat:
        // The status usually follows the properties it covers, so they can be judged only here. An
        // ETag listed under 404 is dropped.
        if (propstatStatus_ >= 200 && propstatStatus_ < 300)
            KeepFound(found_, response_);
        found_ = {};
        break;
    case Element::Href:
        // Where a principal or home set lists several addresses, the first that isn't empty is
        // kept.
        if (parent == Element::Response)
            response_.href = value.trimmed();
        else if (parent == Element::Principal && found_.principal.isEmpty())
            found_.principal = value.trimmed();
        else if (parent == Element::HomeSet && found_.homeSet.isEmpty())
            found_.homeSet = value.trimmed();
        break;
    // A response's own status speaks for the whole resource, as when a sync report lists a removed
    // one with 404; a propstat's covers its properties only.
    case Element::Status:
        (parent == Element::Response ? response_.status : propstatStatus_) =
            ParseStatusLine(value);
        break;
    case Element::Etag:
        found_.etag = value.trimmed();
        break;
    case Element::AddressData:
        if (closed.kept)
            found_.addressData = value.toUtf8();
        break;
    case Element::DisplayName:
        found_.displayName = value.trimmed();
        break;
    // Directly under the multistatus it is the token of the whole answer, which Finish returns;
    // under prop it is a property of one collection.
    case Element::SyncToken:
        (parent == Element::Multistatus ? syncToken_ : found_.syncToken) = value.trimmed();
        break;
    case Element::Ctag:
        found_.ctag = value.trimmed();
        break;
    default:
        break;
    }
}

void MultistatusReader::Fail(const std::string& why) const {
    throw SourceError(where_ + ": the server's multistatus can't be read (" + why + ", line " +
                      std::to_string(xml_.lineNumber()) + ").");
}

// For a body already in memory: the same reader takes it as a single piece, so the same limits and
// errors apply.
Multistatus ParseMultistatus(const QByteArray& body, const std::string& where) {
    Multistatus result;
    MultistatusReader reader(where, [&](DavResponse&& response) {
        result.responses.push_back(std::move(response));
    });
    reader.Add(body);
    result.syncToken = reader.Finish();
    return result;
}

} // namespace contactsync::carddav
