/*
 * Works out from window titles which call service is in use and, where the title tells, the
 * meeting's name or Meet code. hint() runs parse() on each window and picks the most telling
 * result. parse() strips what surrounds the title, then tests for Teams, Meet and Zoom in that
 * order, leaving Teams titles to teams().
 */
#include "CalendarSources/MeetingWindowTitle.h"

#include "Support/TextTrimming.h"

namespace calendarsources::MeetingWindowTitle {

namespace {

// Teams meeting windows that carry no subject.
bool isSubjectlessMeetingWindow(const QString& lowered) {
    // Whole titles in lower case; the caller lowers the text before asking.
    static const QSet<QString> words = {u"besprechung"_qs, u"meeting"_qs, u"besprechungsansicht"_qs,
                                        u"meeting compact view"_qs, u"kompaktansicht"_qs};
    return words.contains(lowered);
}

// Narrower than QChar::isLetter(), which would also accept letters such as ä.
bool isAsciiLetter(QChar ch) {
    return (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z');
}

} // namespace

const QList<QString>& browserSuffixes() {
    static const QList<QString> suffixes = {
        u" - Google Chrome"_qs,      u" \u2013 Google Chrome"_qs,  u" - Microsoft Edge"_qs,
        u" \u2013 Microsoft Edge"_qs, u" \u2014 Mozilla Firefox"_qs, u" - Mozilla Firefox"_qs,
        u" - Brave"_qs,               u" \u2013 Brave"_qs,           u" - Arc"_qs,
    };
    return suffixes;
}

// Entries are lower case because teams() looks up a lowered title. German and English page names
// stand side by side.
const QSet<QString>& teamsPages() {
    static const QSet<QString> pages = {
        u"microsoft teams"_qs, u"chat"_qs,          u"aktivit\u00e4t"_qs, u"activity"_qs,
        u"kalender"_qs,        u"calendar"_qs,      u"teams"_qs,          u"anrufe"_qs,
        u"calls"_qs,           u"dateien"_qs,       u"files"_qs,          u"apps"_qs,
        u"community"_qs,       u"communities"_qs,   u"copilot"_qs,        u"onedrive"_qs,
        u"einstellungen"_qs,   u"settings"_qs,      u"besprechungen"_qs,  u"meetings"_qs,
        u"personen"_qs,        u"people"_qs,        u"suchen"_qs,         u"search"_qs,
        u"benachrichtigungen"_qs, u"notifications"_qs,
    };
    return pages;
}

// Accepts the shape "abc-defg-hij".
bool isMeetCode(const QString& text) {
    const QList<QStringView> pieces = QStringView(text).split(u'-');
    if (pieces.size() != 3 || pieces[0].size() != 3 || pieces[1].size() != 4 || pieces[2].size() != 3)
        return false;
    for (QStringView piece : pieces) {
        for (QChar ch : piece) {
            if (!isAsciiLetter(ch))
                return false;
        }
    }
    return true;
}

// The first piece between " | " separators is the candidate title: "Weekly | Microsoft Teams"
// gives "Weekly". "Chat | Anna | Microsoft Teams" starts with a page name, so the result names the
// provider without a title.
std::optional<Result> teams(const QString& text) {
    QList<QString> pieces;
    for (const QString& piece : text.split(u" | "_qs))
        pieces.append(support::trimmedSpacesAndTabs(piece));
    // A title that is only "Microsoft Teams" leaves no pieces and ends at the last return.
    if (!pieces.isEmpty() && pieces.last().toLower() == u"microsoft teams")
        pieces.removeLast();
    if (!pieces.isEmpty() && !pieces.first().isEmpty()) {
        const QString lowered = pieces.first().toLower();
        if (teamsPages().contains(lowered) || isSubjectlessMeetingWindow(lowered))
            return Result{std::nullopt, CallProvider::teams, std::nullopt};
        return Result{pieces.first(), CallProvider::teams, std::nullopt};
    }
    return Result{std::nullopt, CallProvider::teams, std::nullopt};
}

std::optional<Result> parse(const QString& title, const QString& bundleID) {
    QString text = title.trimmed();
    for (const QString& suffix : browserSuffixes()) {
        // Cuts at the first place the suffix occurs, so anything after the browser's name goes
        // too.
        const qsizetype at = text.indexOf(suffix);
        if (at >= 0)
            text.truncate(at);
    }
    // This zero-width space is invisible and would defeat the comparisons at the start of the text
    // below.
    text.remove(QChar(0x200B));
    text = support::trimmedSpacesAndTabs(text);
    // Drops a leading counter: "(3) Weekly | Microsoft Teams" becomes "Weekly | Microsoft Teams".
    // Without a closing bracket the text stays as it is.
    if (text.startsWith(u'(')) {
        const qsizetype close = text.indexOf(u')');
        if (close >= 0)
            text = support::trimmedSpacesAndTabs(text.mid(close + 1));
    }
    if (text.isEmpty())
        return std::nullopt;

    const std::optional<CallProvider> application = callProviderOfBundleID(bundleID);
    // The ending recognises Teams in a browser tab, the bundle identifier its own application,
    // whose titles may lack the ending.
    if (text.endsWith(u"| Microsoft Teams") || application == CallProvider::teams)
        return teams(text);

    for (QStringView prefix : {QStringView(u"Meet \u2013 "), QStringView(u"Meet - "), QStringView(u"Meet \u2014 ")}) {
        if (!text.startsWith(prefix))
            continue;
        const QString rest = support::trimmedSpacesAndTabs(text.mid(prefix.size()));
        const QString lowered = rest.toLower();
        // "Meet - abc-defg-hij" gives a code in lower case; any other text after the prefix is
        // taken as the meeting's name.
        if (isMeetCode(lowered))
            return Result{std::nullopt, CallProvider::meet, lowered};
        if (!rest.isEmpty())
            return Result{rest, CallProvider::meet, std::nullopt};
        return std::nullopt;
    }
    // Zoom is recognised by its application alone, and the title is not used.
    if (application == CallProvider::zoom)
        return Result{std::nullopt, CallProvider::zoom, std::nullopt};
    return std::nullopt;
}

std::optional<CallHint> hint(const QList<MeetingWindow>& windows) {
    QList<Result> results;
    for (const MeetingWindow& window : windows) {
        if (std::optional<Result> result = parse(window.title, window.bundleID))
            results.append(*result);
    }
    if (results.isEmpty())
        return std::nullopt;
    // Points into results, which must not change until the hint is built. A Meet code wins over a
    // title, and a title over a bare provider; among equals the earlier window wins.
    const Result* chosen = nullptr;
    for (const Result& result : results) {
        if (result.meetCode) {
            chosen = &result;
            break;
        }
    }
    if (!chosen) {
        for (const Result& result : results) {
            if (result.title) {
                chosen = &result;
                break;
            }
        }
    }
    // The list is not empty here, so first() is valid; the hint then carries only the provider.
    if (!chosen)
        chosen = &results.first();
    return CallHint{chosen->provider, chosen->title, chosen->meetCode};
}

} // namespace calendarsources::MeetingWindowTitle
