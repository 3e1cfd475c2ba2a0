/*
 * Recognises online-call links and applications, pulls call links out of free text and compares
 * calendar events. Text goes through httpsLinks() to joinURL(), which asks callProviderOfURL()
 * about the candidates in turn; meetCode() and CalendarEvent::provider() put the same question to
 * a parsed link. Nothing here keeps state between calls, and unrecognised input gives an empty
 * result.
 */
#include "CalendarSources/CalendarEvent.h"

#include "CalendarSources/MeetingWindowTitle.h"

#include <QHash>

namespace calendarsources {

namespace {

struct ProviderName {
    CallProvider provider;
    const char16_t* raw;
};

// Read in both directions, by toString() and callProviderFromString(), so a name written by one is
// read back by the other. allCallProviders() keeps its own list, so a new provider has to be added
// there too.
constexpr ProviderName providerNames[] = {
    {CallProvider::teams, u"teams"},
    {CallProvider::zoom, u"zoom"},
    {CallProvider::meet, u"meet"},
    {CallProvider::webex, u"webex"},
};

// The business and the consumer Teams meeting hosts, Zoom's two domains, Webex's domain.
constexpr const char16_t* teamsHostSuffixes[] = {u"teams.microsoft.com", u"teams.live.com"};
constexpr const char16_t* zoomHostSuffixes[] = {u"zoom.us", u"zoomgov.com"};
constexpr char16_t meetHost[] = u"meet.google.com";
constexpr char16_t webexHostSuffix[] = u"webex.com";

// The suffix match covers subdomains: "us02web.zoom.us" ends with "zoom.us". It is case-sensitive,
// so the host must arrive in lower case.
bool endsWithAny(const QString& host, const auto& suffixes) {
    for (const char16_t* suffix : suffixes) {
        if (host.endsWith(QStringView(suffix)))
            return true;
    }
    return false;
}

bool endsLinkAt(QChar ch) {
    return ch.isSpace() || ch == u'<' || ch == u'>' || ch == u'"' || ch.category() == QChar::Other_Control ||
           ch == QChar(0x200B);
}

// Punctuation that closes a sentence or a bracket around a link rather than belonging to it.
QStringView trimLinkEnd(QStringView link) {
    // Works from the outside in, since one removal can expose another: "j/1)." loses the full
    // stop, then the bracket, which has no partner in the link. "a(b)" keeps its bracket because
    // the counts are equal.
    while (!link.isEmpty()) {
        const QChar last = link.back();
        if (QStringView(u".,;:!?'").contains(last)) {
            link.chop(1);
            continue;
        }
        const char16_t* pairs[][2] = {{u"(", u")"}, {u"[", u"]"}, {u"{", u"}"}};
        bool closedUnopened = false;
        for (const auto& pair : pairs) {
            if (last == QChar(*pair[1]) && link.count(QChar(*pair[0])) < link.count(QChar(*pair[1])))
                closedUnopened = true;
        }
        if (!closedUnopened)
            break;
        link.chop(1);
    }
    return link;
}

} // namespace

QString toString(CallProvider provider) {
    for (const auto& entry : providerNames) {
        if (entry.provider == provider)
            return QString::fromUtf16(entry.raw);
    }
    return {};
}

std::optional<CallProvider> callProviderFromString(const QString& raw) {
    for (const auto& entry : providerNames) {
        if (raw == QStringView(entry.raw))
            return entry.provider;
    }
    return std::nullopt;
}

QList<CallProvider> allCallProviders() {
    return {CallProvider::teams, CallProvider::zoom, CallProvider::meet, CallProvider::webex};
}

std::optional<CallProvider> callProviderOfURL(const QUrl& url) {
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    if (endsWithAny(host, teamsHostSuffixes))
        return CallProvider::teams;
    if (endsWithAny(host, zoomHostSuffixes))
        return CallProvider::zoom;
    // Meet is compared whole, so a subdomain of this host does not count.
    if (host == QStringView(meetHost))
        return CallProvider::meet;
    if (host.endsWith(QStringView(webexHostSuffix)))
        return CallProvider::webex;
    return std::nullopt;
}

std::optional<CallProvider> callProviderOfBundleID(const QString& bundleID) {
    if (bundleID.startsWith(u"com.microsoft.teams"))
        return CallProvider::teams;
    if (bundleID.startsWith(u"us.zoom."))
        return CallProvider::zoom;
    if (bundleID.startsWith(u"com.cisco.webex") || bundleID.startsWith(u"Cisco-Systems.Spark"))
        return CallProvider::webex;
    return std::nullopt;
}

QList<QString> httpsLinks(const QString& text) {
    QList<QString> links;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text.indexOf(u"https://", from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        qsizetype end = at + 8;
        while (end < text.size() && !endsLinkAt(text.at(end)))
            ++end;
        // Moves on before the checks below, so a rejected candidate is not found again and the
        // loop comes to an end.
        from = end;
        // "xhttps://" is no link of its own.
        if (at > 0 && text.at(at - 1).isLetterOrNumber())
            continue;
        const QStringView link = trimLinkEnd(QStringView(text).mid(at, end - at));
        // Eight characters are the bare scheme with nothing usable after it.
        if (link.size() > 8)
            links.append(link.toString());
    }
    return links;
}

std::optional<QUrl> joinURL(const std::optional<QString>& text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    for (const QString& link : httpsLinks(*text)) {
        // Strict mode makes a link with characters a URL may not hold invalid, and the search goes
        // on with the next one.
        const QUrl url(link, QUrl::StrictMode);
        if (!url.isValid() || url.scheme().toLower() != u"https")
            continue;
        if (callProviderOfURL(url))
            return url;
    }
    return std::nullopt;
}

std::optional<QString> meetCode(const QUrl& url) {
    if (callProviderOfURL(url) != CallProvider::meet)
        return std::nullopt;
    QString path = url.path(QUrl::FullyEncoded);
    qsizetype first = 0;
    qsizetype last = path.size();
    // Slashes at both ends are dropped, so "/abc-defg-hij/" is tested as "abc-defg-hij". The
    // bounds stop a path made of slashes alone from running past its ends.
    while (first < last && path.at(first) == u'/')
        ++first;
    while (last > first && path.at(last - 1) == u'/')
        --last;
    const QString code = path.mid(first, last - first).toLower();
    if (!MeetingWindowTitle::isMeetCode(code))
        return std::nullopt;
    return code;
}

std::optional<CallProvider> CalendarEvent::provider() const {
    if (!joinURL)
        return std::nullopt;
    return callProviderOfURL(*joinURL);
}

bool CalendarEvent::operator==(const CalendarEvent& other) const {
    // A field added to the struct must be added here by hand. QDateTime compares instants, so the
    // same moment given in two zones is equal.
    return title == other.title && start == other.start && end == other.end && isAllDay == other.isAllDay &&
           isDeclined == other.isDeclined && invitees == other.invitees && joinURL == other.joinURL;
}

size_t qHash(const CalendarEvent::Invitee& invitee, size_t seed) {
    // has_value() is hashed separately because a missing address and an empty one are unequal, yet
    // both give an empty string here.
    return qHashMulti(seed, invitee.name, invitee.email.has_value(), invitee.email.value_or(QString()));
}

} // namespace calendarsources
