/*
 * Keeps the user's calendar links in one keychain entry, fetches their feeds and turns them into
 * events. events walks the links one after another through nextFeed and text, gathering the texts
 * and, at the same positions, the links they came from; the texts are then expanded together on a
 * worker thread. Fetched texts are cached by link and also serve as a fallback when a later fetch
 * fails. Failures are kept per link for display and do not stop the others. Callbacks are answered
 * even when this object is destroyed during a fetch.
 */
#include "App/Sources/Calendar/CalendarLinks.h"

#include "CalendarSources/ICSCalendar.h"
#include "Storage/Keychain/KeychainError.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QStringDecoder>
#include <thread>

namespace app {

namespace {

const QString linksAccount = QStringLiteral("calendar.ics");

QString linksText(const char* text) {
    return QCoreApplication::translate("CalendarLinks", text);
}

QString noCalendarText() {
    return linksText("Kein Kalender unter diesem Link.");
}

// Used twice: for Qt's own error and for a redirect status that arrives as the final answer.
QString redirectLoopText() {
    return linksText("Der Server leitet immer weiter und nie zum Kalender.");
}

// Reads and expands the feeds on a worker thread, as a series from years back takes long;
// `done` runs on the main thread's event loop with the events and, per text, whether its
// expansion ran out of budget.
void expandElsewhere(std::shared_ptr<calendarsources::ICSFeedCache> cache, QStringList texts, const QDateTime& from,
                     const QDateTime& to, const QSet<QString>& selfEmails,
                     std::function<void(QList<calendarsources::CalendarEvent>, QList<bool>)> done) {
    // Nobody joins this thread, so it owns copies of its input and a share of the cache and
    // touches no CalendarLinks object.
    std::thread([cache = std::move(cache), texts = std::move(texts), from, to, selfEmails, done = std::move(done)] {
        QList<bool> overBudget;
        QList<calendarsources::CalendarEvent> events = cache->events(texts, from, to, selfEmails, &overBudget);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [done, events = std::move(events), overBudget = std::move(overBudget)] { done(events, overBudget); },
            Qt::QueuedConnection);
    }).detach();
}

} // namespace

// noteBudgets also compares stored problems with this text to recognise its own, so both uses have
// to get the same wording.
QString overBudgetText() {
    return linksText("Dieser Kalender enthält zu viele Wiederholungen; er wird nur zum Teil gelesen.");
}

QString feedFailureText(const zenthaccess::TransportFailure& failure) {
    // The flags are asked before the code: Qt reports an aborted reply as OperationCanceledError,
    // which the switch below reads as a redirect to an insecure address.
    if (failure.tooLarge)
        return linksText("Der Kalender unter diesem Link ist zu groß.");
    if (failure.timedOut)
        return linksText("Der Kalender hat nicht rechtzeitig geantwortet.");
    if (failure.noNetwork)
        return linksText("Keine Internetverbindung.");
    switch (failure.code) {
    case QNetworkReply::HostNotFoundError:
        return linksText("Den Server dieses Links gibt es nicht.");
    case QNetworkReply::SslHandshakeFailedError:
        return linksText("Dem Zertifikat des Servers wird nicht vertraut; die sichere Verbindung kam nicht zustande.");
    case QNetworkReply::OperationCanceledError:
        return linksText("Der Server leitet auf eine unsichere Adresse weiter.");
    case QNetworkReply::TooManyRedirectsError:
        return redirectLoopText();
    default:
        return linksText("Der Kalender unter diesem Link ist nicht erreichbar.");
    }
}

QString feedText(const QByteArray& body) {
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    // Latin-1 gives each byte a character, so this cannot fail. A lone byte 0xFC, "ü" in Latin-1,
    // is invalid UTF-8 and sends the whole body here.
    return QString::fromLatin1(body);
}

CalendarLinks::CalendarLinks(storage::KeychainStore keychain, zenthaccess::SendFunction send, support::Clock& clock,
                             QObject* parent)
    : QObject(parent), keychain_(std::move(keychain)), send_(std::move(send)), clock_(clock) {
    std::optional<QString> stored;
    try {
        // An unreadable keychain leaves the list empty, as on a first start.
        stored = keychain_.value(linksAccount);
    } catch (const std::exception&) {
    }
    if (!stored)
        return;
    const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
    if (!document.isArray())
        return;
    // Collected aside and taken over only when complete: one entry that is no string leaves the
    // list empty, not half filled.
    QList<QUrl> loaded;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return;
        loaded.append(QUrl(value.toString()));
    }
    urls_ = loaded;
}

QStringList CalendarLinks::urlTexts() const {
    QStringList texts;
    // The same encoding as the keys of problemMap, so a link's text finds its problem there.
    for (const QUrl& url : urls_)
        texts.append(url.toString(QUrl::FullyEncoded));
    return texts;
}

QVariantMap CalendarLinks::problemMap() const {
    QVariantMap map;
    for (auto it = problems_.cbegin(); it != problems_.cend(); ++it)
        map.insert(it.key().toString(QUrl::FullyEncoded), it.value());
    return map;
}

std::optional<QUrl> CalendarLinks::normalized(const QString& text) {
    QString trimmed = text.trimmed();
    if (trimmed.left(9).toLower() == u"webcal://")
        trimmed = u"https://"_qs + trimmed.mid(9);
    // Strict mode rejects malformed text instead of repairing it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != u"https" || url.host().isEmpty())
        return std::nullopt;
    return url;
}

// False means that the link was not acceptable; a failed save or fetch shows as a problem instead.
// A link already in the list is not doubled but is saved and fetched again.
bool CalendarLinks::add(const QString& text) {
    const std::optional<QUrl> link = normalized(text);
    if (!link)
        return false;
    if (!urls_.contains(*link)) {
        urls_.append(*link);
        emit urlsChanged();
    }
    save();
    // Fetched for its effects, a filled cache and a current problem; the text itself is not needed
    // here.
    this->text(*link, true, [](std::optional<QString>) {});
    return true;
}

// A short name from host, port and decoded path, so "a%20b.ics" reads "a b.ics"; the query is left
// out. Text without a host is returned unchanged.
QString CalendarLinks::labelOf(const QString& link) {
    const QUrl url(link);
    if (url.host().isEmpty())
        return link;
    QString path = url.path(QUrl::FullyDecoded);
    if (path == u"/")
        path.clear();
    // port() is -1 when the link names none.
    return url.host() + (url.port() >= 0 ? u':' + QString::number(url.port()) : QString()) + path;
}

void CalendarLinks::remove(const QString& link) {
    remove(QUrl(link));
}

void CalendarLinks::remove(const QUrl& link) {
    if (urls_.removeAll(link) > 0)
        emit urlsChanged();
    // The cached text goes too, so a link added again later does not fall back on it.
    cache_.remove(link);
    if (problems_.remove(link) > 0)
        emit problemsChanged();
    save();
}

void CalendarLinks::save() {
    QJsonArray array;
    for (const QUrl& url : std::as_const(urls_))
        array.append(url.toString(QUrl::FullyEncoded));
    QString problem;
    try {
        // An empty list is passed as no value, not as an empty array.
        keychain_.setValue(urls_.isEmpty() ? std::nullopt
                                           : std::optional(QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact))),
                           linksAccount);
    } catch (const std::exception&) {
        problem = linksText("Die Links konnten nicht im Schlüsselbund gespeichert werden; nach einem Neustart fehlen sie.");
    }
    // exchange stores the new text and returns the old one, so the signal is sent only on a
    // change; a later successful save clears the message.
    if (std::exchange(saveProblem_, problem) != problem)
        emit saveProblemChanged();
}

void CalendarLinks::setProblem(const QUrl& link, const std::optional<QString>& problem) {
    if (problem) {
        // value() is also empty for a link without an entry, so contains tells a missing problem
        // from a stored empty one.
        if (problems_.value(link) == *problem && problems_.contains(link))
            return;
        problems_.insert(link, *problem);
    } else if (problems_.remove(link) == 0) {
        return;
    }
    emit problemsChanged();
}

// Hands over the feed's text: from the cache while it is fresh, else from the network, and after a
// failure the last good text of whatever age. Nothing is handed over when there is none. With
// force the cache is not asked first but is still updated.
void CalendarLinks::text(const QUrl& link, bool force, std::function<void(std::optional<QString>)> done) {
    const QDateTime now = clock_.now();
    if (!force) {
        const auto cached = cache_.constFind(link);
        // An entry exactly cacheSeconds old is no longer fresh and is fetched again.
        if (cached != cache_.cend() && cached->at.msecsTo(now) < cacheSeconds * 1000) {
            const QString text = cached->text;
            zenthaccess::post([done, text] { done(text); });
            return;
        }
    }
    zenthaccess::HttpRequest request;
    request.url = link;
    request.setHeader("Accept", "text/calendar");
    request.timeout = fetchTimeout;
    request.totalTimeout = fetchTimeout;
    request.maxAnswerBytes = maxFeedBytes;
    QPointer<CalendarLinks> self(this);
    send_(request, [self, link, done](zenthaccess::TransportOutcome outcome) {
        // The caller is still answered, as nextFeed's chain would otherwise never reach its end.
        if (!self) {
            done(std::nullopt);
            return;
        }
        // The age is not checked here, so an outage keeps the calendar's last known events while
        // the problem is shown.
        auto lastGood = [&]() -> std::optional<QString> {
            const auto cached = self->cache_.constFind(link);
            if (cached == self->cache_.cend())
                return std::nullopt;
            return cached->text;
        };
        if (!outcome.ok()) {
            self->setProblem(link, feedFailureText(outcome.problem()));
            done(lastGood());
            return;
        }
        const zenthaccess::HttpAnswer& answer = outcome.value();
        if (answer.status == 200) {
            QString text = feedText(answer.data);
            // A 200 can also carry a web page, such as a login form; without this marker it counts
            // as a failure and does not replace the cached text.
            if (text.contains(u"BEGIN:VCALENDAR")) {
                self->cache_.insert(link, Cached{text, self->clock_.now()});
                self->setProblem(link, std::nullopt);
                done(std::move(text));
                return;
            }
        }
        // A redirect that is still the answer was one too many (Qt stops a loop after its limit).
        self->setProblem(link, answer.status >= 300 && answer.status < 400 ? redirectLoopText() : noCalendarText());
        // Reached by a 404 or a 200 without a calendar as well as by a 302, which differ only in
        // the message.
        done(lastGood());
    });
}

void CalendarLinks::events(const QDateTime& from, const QDateTime& to, const QSet<QString>& selfEmails,
                           std::function<void(QList<calendarsources::CalendarEvent>)> done) {
    // Works on a copy of the list, so links added or removed during the run do not disturb it.
    nextFeed(urls_, from, to, selfEmails, {}, {}, std::move(done));
}

// Both lists go by position. A text within budget clears only the budget message: a text from the
// cache may belong to a link whose last fetch failed, and that problem has to stay.
void CalendarLinks::noteBudgets(const QList<QUrl>& textLinks, const QList<bool>& overBudget) {
    for (qsizetype i = 0; i < textLinks.size() && i < overBudget.size(); ++i) {
        if (overBudget.at(i))
            setProblem(textLinks.at(i), overBudgetText());
        else if (problems_.value(textLinks.at(i)) == overBudgetText())
            setProblem(textLinks.at(i), std::nullopt);
    }
}

// Takes one link per call and calls itself from the fetch's callback until none remain, then
// expands what was gathered. With links A, B and C, and no text for B, textLinks is A and C, so
// the second budget flag belongs to C.
void CalendarLinks::nextFeed(QList<QUrl> remaining, const QDateTime& from, const QDateTime& to,
                             const QSet<QString>& selfEmails, QStringList texts, QList<QUrl> textLinks,
                             std::function<void(QList<calendarsources::CalendarEvent>)> done) {
    if (remaining.isEmpty() && texts.isEmpty()) {
        // Nothing to read: answered at once, as before any feed was added.
        zenthaccess::post([done = std::move(done)] { done({}); });
        return;
    }
    if (remaining.isEmpty()) {
        QPointer<CalendarLinks> self(this);
        expandElsewhere(feedCache_, std::move(texts), from, to, selfEmails,
                        [self, textLinks, done = std::move(done)](QList<calendarsources::CalendarEvent> events,
                                                                  QList<bool> overBudget) {
                            if (self)
                                self->noteBudgets(textLinks, overBudget);
                            done(std::move(events));
                        });
        return;
    }
    const QUrl link = remaining.takeFirst();
    QPointer<CalendarLinks> self(this);
    // The feed cache is captured on its own, because it is still needed when self is gone.
    text(link, false,
         [self, cache = feedCache_, remaining, from, to, selfEmails, texts, textLinks, link,
          done](std::optional<QString> text) mutable {
             if (text) {
                 texts.append(*text);
                 textLinks.append(link);
             }
             if (!self) {
                 // Gone meanwhile: what was fetched so far still counts.
                 expandElsewhere(cache, std::move(texts), from, to, selfEmails,
                                 [done = std::move(done)](QList<calendarsources::CalendarEvent> events, QList<bool>) {
                                     // The budget flags are dropped, since no object is left to
                                     // show them.
                                     done(std::move(events));
                                 });
                 return;
             }
             self->nextFeed(remaining, from, to, selfEmails, std::move(texts), std::move(textLinks), std::move(done));
         });
}

} // namespace app
