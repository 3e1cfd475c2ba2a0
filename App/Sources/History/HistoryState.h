#pragma once

#include "App/Sources/History/HistoryItemsModel.h"
#include "App/Sources/History/HistoryPeriod.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "Storage/Library/History.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <optional>
#include <qqmlintegration.h>

namespace app {

// The state of the history page: period, custom range, the query sent to the library, the pages
// read so far with their month sections, the total, the months that hold meetings and the search
// snippets of the loaded meetings; also what the filter bar shows. It follows the main window's state: a preset is
// applied once, the sidebar's search text at once, and every change of the meeting list reloads
// the first page. Made with the page, dropped with it. Main thread. Reads without a search text
// are synchronous; with one (a full-text search takes longer than a keystroke may) they run on a
// worker, one at a time with only the newest waiting, and the page shows what was read before
// until the answer arrives.
class HistoryState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // "all", "last30", "last90", "year", "month" or "custom".
    Q_PROPERTY(QString periodKind READ periodKind NOTIFY periodChanged)
    Q_PROPERTY(QDateTime customFrom READ customFrom WRITE setCustomFrom NOTIFY periodChanged)
    Q_PROPERTY(QDateTime customTo READ customTo WRITE setCustomTo NOTIFY periodChanged)
    Q_PROPERTY(bool pickingRange READ pickingRange WRITE setPickingRange NOTIFY pickingRangeChanged)
    Q_PROPERTY(QString search READ search NOTIFY filterChanged)
    Q_PROPERTY(bool isFiltered READ isFiltered NOTIFY filterChanged)
    Q_PROPERTY(QAbstractItemModel* items READ items CONSTANT)
    Q_PROPERTY(int loadedCount READ loadedCount NOTIFY listChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY listChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY listChanged)
    Q_PROPERTY(bool exhausted READ exhausted NOTIFY listChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listChanged)
    // The library's German error when the last read failed, else empty.
    Q_PROPERTY(QString failure READ failure NOTIFY listChanged)
    // A search's read is under way; what is shown belongs to the one before.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // The place of the people line: the project, else the area of the query; empty without.
    Q_PROPERTY(QString scopeId READ scopeId NOTIFY filterChanged)
    // The main window's state, for the people line.
    Q_PROPERTY(QObject* library READ libraryObject CONSTANT)
    // The filter bar.
    Q_PROPERTY(QString periodTitle READ periodTitle NOTIFY periodChanged)
    Q_PROPERTY(QString placeTitle READ placeTitle NOTIFY filterChanged)
    Q_PROPERTY(QString tagTitle READ tagTitle NOTIFY filterChanged)
    Q_PROPERTY(QString speakerTitle READ speakerTitle NOTIFY filterChanged)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY periodChanged)
    Q_PROPERTY(QVariantList years READ years NOTIFY monthsChanged)
    Q_PROPERTY(QVariantList placeEntries READ placeEntries NOTIFY filterChanged)
    Q_PROPERTY(QVariantList tagEntries READ tagEntries NOTIFY filterChanged)

public:
    explicit HistoryState(QObject* parent = nullptr);
    HistoryState(LibraryModel& library, support::Clock& clock, QObject* parent = nullptr);
    // Without a library (none installed) the page stays empty.
    HistoryState(LibraryModel* library, support::Clock& clock, QObject* parent = nullptr);

    // ---- the page's own operations ----
    // When the page is shown: the search text, a pending preset, the months, the first page.
    Q_INVOKABLE void show();
    void applyPreset();
    void applyPeriod();
    Q_INVOKABLE void reload();
    Q_INVOKABLE void loadMore();
    // A row's click: the stored meeting's page.
    Q_INVOKABLE void openMeeting(const QString& meetingId);

    // ---- the filter bar's choices ----
    // "all", "last30", "last90", "year" (with year) or "month" (with year and month).
    Q_INVOKABLE void choosePeriod(const QString& kind, int year = 0, int month = 0);
    // "Von – bis …": the custom period, with the range picker open.
    Q_INVOKABLE void chooseRange();
    // The range picker's "Übernehmen".
    Q_INVOKABLE void pickRange(const QDateTime& from, const QDateTime& to);
    // kind "all", "area" or "project".
    Q_INVOKABLE void choosePlace(const QString& kind, const QString& id = {});
    // Empty: every tag.
    Q_INVOKABLE void chooseTag(const QString& id);
    // "all", "assigned" or "unassigned".
    Q_INVOKABLE void chooseSpeakers(const QString& choice);
    Q_INVOKABLE void resetFilters();
    // The entries of the year's submenu: {title, month}, newest first.
    Q_INVOKABLE QVariantList monthEntries(int year) const;

    // ---- state ----
    const HistoryPeriod& period() const { return period_; }
    void setPeriod(const HistoryPeriod& period);
    const storage::HistoryQuery& query() const { return query_; }
    // A change of the query made by the filter bar; the caller reloads.
    void setQuery(const storage::HistoryQuery& query);
    QDateTime customFrom() const { return customFrom_; }
    void setCustomFrom(const QDateTime& from);
    QDateTime customTo() const { return customTo_; }
    void setCustomTo(const QDateTime& to);
    bool pickingRange() const { return pickingRange_; }
    void setPickingRange(bool picking);
    const QString& search() const { return search_; }
    const QList<storage::MeetingListItem>& loaded() const { return items_; }
    const QList<storage::HistoryMonth>& months() const { return months_; }
    // The search snippets of the loaded meetings, by meeting id.
    const QHash<QUuid, QString>& snippets() const { return snippets_; }
    bool exhausted() const { return exhausted_; }
    qint64 total() const { return total_; }
    bool isFiltered() const;
    QAbstractItemModel* items() { return &model_; }
    const HistoryItemsModel& model() const { return model_; }
    int loadedCount() const { return int(items_.size()); }
    bool loading() const { return running_; }

    // ---- texts ----
    QString periodKind() const;
    QString countText() const { return HistoryRules::countText(total_); }
    QString emptyText() const { return HistoryRules::emptyText(total_, isFiltered()); }
    QString failure() const { return failure_; }
    QString scopeId() const;
    QObject* libraryObject() const { return library_.data(); }
    QString periodTitle() const { return HistoryRules::periodTitle(period_); }
    QString placeTitle() const;
    QString tagTitle() const;
    QString speakerTitle() const;
    QString rangeText() const;
    QVariantList years() const;
    QVariantList placeEntries() const;
    QVariantList tagEntries() const;

signals:
    void periodChanged();
    void pickingRangeChanged();
    void filterChanged();
    void listChanged();
    void monthsChanged();
    void loadingChanged();

private:
    void followLibrary();
    void setSearch(const QString& search);
    void readMonths();
    // One read of the list: the first page with the total, or the page at `offset`.
    struct Read {
        quint64 generation = 0;
        storage::HistoryQuery query;
        qint64 offset = 0;
    };
    struct Answer {
        Read read;
        qint64 total = 0;
        QList<storage::MeetingListItem> page;
        QHash<QUuid, QString> snippets; // of the page's meetings
        QString failure;
    };
    // Runs on any thread.
    static Answer perform(storage::AppDatabase& database, const Read& read);
    void request(const Read& read);
    void start(const Read& read);
    void finished(const Answer& answer);
    void land(const Answer& answer);

    QPointer<LibraryModel> library_;
    support::Clock& clock_;
    bool shown_ = false;
    bool applyingPreset_ = false;
    HistoryPeriod period_;
    QDateTime customFrom_;
    QDateTime customTo_;
    storage::HistoryQuery query_;
    QString search_;
    QList<storage::MeetingListItem> items_;
    qint64 total_ = 0;
    QList<storage::HistoryMonth> months_;
    bool exhausted_ = false;
    bool pickingRange_ = false;
    QHash<QUuid, QString> snippets_;
    QString failure_;
    HistoryItemsModel model_;
    // Every reload makes the reads before it stale.
    quint64 generation_ = 0;
    bool running_ = false;
    bool firstPending_ = false; // the current generation's first page has not arrived
    bool morePending_ = false;
    std::optional<Read> waiting_;
};

} // namespace app
