#pragma once

#include "CalendarSources/CalendarEvent.h"
#include "CalendarSources/ICSFeedCache.h"
#include "Storage/Keychain/KeychainStore.h"
#include "Support/Clock.h"
#include "ZenthAccess/HttpTransport.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace app {

// The user's ICS subscription links: kept in the keychain item "calendar.ics" (a JSON array),
// fetched over https with a cache of 900 s, a problem text per link for the settings. Main thread.
class CalendarLinks : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList urls READ urlTexts NOTIFY urlsChanged)
    Q_PROPERTY(QVariantMap problems READ problemMap NOTIFY problemsChanged)
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY saveProblemChanged)

public:
    static constexpr qint64 cacheSeconds = 900;
    static constexpr std::chrono::milliseconds fetchTimeout{10'000};
    // A feed beyond this is refused as too large; its last good text stays in use.
    static constexpr qint64 maxFeedBytes = 16ll << 20;

    CalendarLinks(storage::KeychainStore keychain, zenthaccess::SendFunction send, support::Clock& clock,
                  QObject* parent = nullptr);

    const QList<QUrl>& urls() const { return urls_; }
    QStringList urlTexts() const;
    const QHash<QUrl, QString>& problems() const { return problems_; }
    QVariantMap problemMap() const;
    // Set when the keychain refused the last save, so that the list in memory is not the stored one.
    const QString& saveProblem() const { return saveProblem_; }

    // Takes a typed or pasted link; false when it is no https or webcal link with a host.
    Q_INVOKABLE bool add(const QString& text);
    Q_INVOKABLE void remove(const QString& link);
    // What a link's row shows: its host and path, so that two links of one server differ ("the
    // whole link without a host"); never the query, where a feed's secret often sits.
    Q_INVOKABLE static QString labelOf(const QString& link);
    void remove(const QUrl& link);

    // The events of all links in the period, one link after the other; `done` runs on the event
    // loop. The feeds are read and expanded on a worker thread, and kept so for the next lookups.
    void events(const QDateTime& from, const QDateTime& to, const QSet<QString>& selfEmails,
                std::function<void(QList<calendarsources::CalendarEvent>)> done);

    static std::optional<QUrl> normalized(const QString& text);

signals:
    void urlsChanged();
    void problemsChanged();
    void saveProblemChanged();

private:
    struct Cached {
        QString text;
        QDateTime at;
    };

    void save();
    void text(const QUrl& link, bool force, std::function<void(std::optional<QString>)> done);
    void setProblem(const QUrl& link, const std::optional<QString>& problem);
    void nextFeed(QList<QUrl> remaining, const QDateTime& from, const QDateTime& to, const QSet<QString>& selfEmails,
                  QStringList texts, QList<QUrl> textLinks,
                  std::function<void(QList<calendarsources::CalendarEvent>)> done);
    // The row of a feed read only up to its budget says so; the note goes once it reads whole again.
    void noteBudgets(const QList<QUrl>& textLinks, const QList<bool>& overBudget);

    storage::KeychainStore keychain_;
    zenthaccess::SendFunction send_;
    support::Clock& clock_;
    QList<QUrl> urls_;
    QHash<QUrl, QString> problems_;
    QHash<QUrl, Cached> cache_;
    // Shared with the worker that reads the feeds, which may outlive this object.
    std::shared_ptr<calendarsources::ICSFeedCache> feedCache_ = std::make_shared<calendarsources::ICSFeedCache>();
    QString saveProblem_;
};

// The German problem text of a failed feed request (never Qt's own text, which names the link).
QString feedFailureText(const zenthaccess::TransportFailure& failure);
// The row text of a feed whose expansion ran out of its budget of instants.
QString overBudgetText();
// The text of a feed's body: UTF-8, or Latin-1 when it is no valid UTF-8.
QString feedText(const QByteArray& body);

} // namespace app
