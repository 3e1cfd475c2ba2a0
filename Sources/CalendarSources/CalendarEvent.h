#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace calendarsources {

// The online-meeting services whose links and applications we recognise.
enum class CallProvider { teams, zoom, meet, webex };

QString toString(CallProvider provider);
std::optional<CallProvider> callProviderFromString(const QString& raw);
QList<CallProvider> allCallProviders();

// The service of a link, judged by its host alone.
std::optional<CallProvider> callProviderOfURL(const QUrl& url);
// The service of a running application, by its bundle identifier (case-sensitive prefixes).
std::optional<CallProvider> callProviderOfBundleID(const QString& bundleID);
// The first https call link in a free text (location, notes), as written there.
std::optional<QUrl> joinURL(const std::optional<QString>& text);
// The Meet code of a Google Meet link, lower-cased.
std::optional<QString> meetCode(const QUrl& url);

// Every https link in a text, in order of appearance, as written (trailing punctuation that ends a
// sentence and closing brackets without their opening one are left out).
QList<QString> httpsLinks(const QString& text);

struct CalendarEvent {
    struct Invitee {
        QString name;
        std::optional<QString> email;
        bool operator==(const Invitee&) const = default;
    };

    QString title;
    QDateTime start;
    QDateTime end;
    bool isAllDay = false;
    bool isDeclined = false;
    QList<Invitee> invitees;
    std::optional<QUrl> joinURL;

    std::optional<CallProvider> provider() const;
    bool operator==(const CalendarEvent& other) const;
};

size_t qHash(const CalendarEvent::Invitee& invitee, size_t seed = 0);

// What the windows of a running call tell.
struct CallHint {
    std::optional<CallProvider> provider;
    std::optional<QString> title;
    std::optional<QString> meetCode;
    bool operator==(const CallHint&) const = default;
};

} // namespace calendarsources
