#pragma once

#include "App/Sources/MainWindow/MultiSelection.h"
#include "Intelligence/MeetingChat.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Library/History.h"
#include "Storage/Library/Library.h"
#include "Storage/Meetings/MeetingListItem.h"
#include "Storage/People/PeopleList.h"
#include "Storage/People/TaskList.h"
#include "Support/Clock.h"

#include <QObject>
#include <QSet>
#include <QUrl>
#include <QUuid>
#include <memory>
#include <mutex>
#include <optional>

namespace sql {
class Observation;
}

namespace app {
class TaskSearch;
}

namespace app {

// The main window's central state: the page in front, the lists every page reads (meetings,
// people, the library structure, kept current by three observations), the sidebar's filter and
// debounced search, the day sections of recent meetings, the history shortcuts and the handler of
// the application's own links ("veskara://meeting/<id>?t=<ms>", "veskara://person/<id>",
// "veskara://new-person?name=…"). Assigning a value equal to the current one notifies nobody.
// Main thread only; the search's wait runs on the clock, the search itself on a worker (one at a
// time, only the newest query waiting; an answer older than the search text is dropped).
class LibraryModel : public QObject {
    Q_OBJECT
    // The page: "meeting", "current", "people", "tasks", "chat", "trash" or "history".
    Q_PROPERTY(QString page READ pageName NOTIFY selectionChanged)
    // The meeting of the page "meeting", else empty.
    Q_PROPERTY(QString selectedMeeting READ selectedMeetingText NOTIFY selectionChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchResultsChanged)
    Q_PROPERTY(QString loadError READ loadErrorText NOTIFY loadErrorChanged)
    Q_PROPERTY(QString filterTitle READ filterTitleText NOTIFY filterChanged)
    Q_PROPERTY(int meetingCount READ meetingCount NOTIFY itemsChanged)
    // The pending term correction's id, or empty: while set the main window shows its sheet.
    Q_PROPERTY(QString dictionaryDraftId READ dictionaryDraftId NOTIFY dictionaryDraftChanged)

public:
    enum class Page { meeting, current, people, tasks, chat, trash, history };
    struct Selection {
        Page page = Page::current;
        QUuid meeting{}; // page meeting only
        bool operator==(const Selection&) const = default;
    };
    struct Filter {
        enum class Kind { area, project, tag };
        Kind kind = Kind::area;
        QUuid id{};
        bool operator==(const Filter&) const = default;
    };
    struct Section {
        QString title;
        QList<storage::MeetingListItem> items;
    };
    struct NewPerson {
        QUuid id;
        QString name;
    };
    // A pending term correction: every request gets a fresh id, so each one opens a sheet of its
    // own. `wrong`: the misrecognised text (may be empty); `line`: the line it was found in.
    struct DictionaryDraft {
        QUuid id;
        QString wrong;
        QString line;
        bool operator==(const DictionaryDraft&) const = default;
    };

    static constexpr std::chrono::milliseconds searchDelay{200};

    // Where the meeting list, the people and the structure are read: on the model's thread, or on
    // a worker thread and delivered to it (the window's first frame then waits for none of them).
    // In the background the list's first rows come first (firstRows of them, and the pinned
    // meetings), then the whole list.
    enum class Reads { onModelThread, inBackground };
    // More rows than the tallest window shows in its sidebar.
    static constexpr int firstRows = 150;

    explicit LibraryModel(std::shared_ptr<storage::AppDatabase> database,
                          support::Clock& clock = support::Clock::system(), QObject* parent = nullptr,
                          Reads reads = Reads::onModelThread);
    ~LibraryModel() override;

    // ---- fields ----
    const std::optional<Selection>& selection() const { return selection_; }
    void setSelection(const std::optional<Selection>& selection);
    const QList<storage::MeetingListItem>& items() const { return items_; }
    // Whether the meeting list has been read once; until then `items` is empty without the
    // library being so. Reading in the background, the first rows count: `items` is then the start
    // of the list (and its pinned meetings) until itemsComplete().
    bool itemsLoaded() const { return itemsLoaded_; }
    bool itemsComplete() const { return itemsComplete_; }
    Reads reads() const { return reads_; }
    const QList<storage::PersonListItem>& people() const { return people_; }
    // The own contact's name: from the people once they are read, before that from the read of
    // the first rows (the people read every meeting and wait for the first screen).
    QString selfName() const;
    const storage::LibraryStructure& structure() const { return structure_; }
    const std::optional<Filter>& filter() const { return filter_; }
    void setFilter(const std::optional<Filter>& filter);
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text);
    const std::optional<QSet<QUuid>>& searchResults() const { return searchResults_; }
    const QList<storage::TaskListItem>& taskResults() const { return taskResults_; }
    const std::optional<QString>& loadError() const { return loadError_; }
    const std::optional<storage::HistoryQuery>& historyPreset() const { return historyPreset_; }
    const std::optional<Filter>& historyScope() const { return historyScope_; }
    // The history page consumes the preset (sets it back to nothing) and keeps the scope in step
    // with its filter; each tells its observers only when the value changes.
    void setHistoryPreset(const std::optional<storage::HistoryQuery>& preset);
    void setHistoryScope(const std::optional<Filter>& scope);
    const std::optional<QUuid>& selectedPerson() const { return selectedPerson_; }
    void setSelectedPerson(const std::optional<QUuid>& id);
    // Meetings chosen with Shift and Ctrl in the sidebar; the history page shares it.
    const MultiSelection<QUuid>& meetingSelection() const { return meetingSelection_; }
    void setMeetingSelection(const MultiSelection<QUuid>& selection);
    // What the questions page asks about.
    const intelligence::MeetingChat::Scope& chatScope() const { return chatScope_; }
    void setChatScope(const intelligence::MeetingChat::Scope& scope);
    // Lifts the history page's limit: no scope, an empty preset; page and filter stay.
    void clearHistoryScope();
    // The transcript line a link asked to be shown; the stored meeting page clears it once shown.
    const std::optional<QUuid>& transcriptFocus() const { return transcriptFocus_; }
    void setTranscriptFocus(const std::optional<QUuid>& segmentId);
    const std::optional<NewPerson>& newPerson() const { return newPerson_; }
    void clearNewPerson();
    const std::optional<DictionaryDraft>& dictionaryDraft() const { return dictionaryDraft_; }
    void setDictionaryDraft(const std::optional<DictionaryDraft>& draft);
    const std::shared_ptr<storage::AppDatabase>& database() const { return database_; }
    const TaskSearch& taskSearch() const { return *taskSearch_; }

    // ---- derived ----
    QList<storage::Contact> contacts() const;
    std::optional<QString> scopeName(const QUuid& id) const;
    std::optional<QString> filterTitle() const;
    std::optional<QUuid> shownMeetingId() const;
    bool showsRecordingPage(const std::optional<QUuid>& currentMeetingID) const;

    // ---- sections, history, links ----
    static QDateTime recentCutoff(const QDateTime& now);
    // The end of the recent days: the start of tomorrow.
    static QDateTime recentEnd(const QDateTime& now);
    // How many of the meetings dated after today (another device's clock, an import) the days
    // list, the nearest first: each under its own day above today's. Thousands of them would put
    // today's meetings out of reach; the rest are on the history page.
    static constexpr int laterLimit = 20;
    // The sections of the recent meetings, newest first: the later days (at most laterLimit
    // meetings), "Heute", "Gestern", "Diese Woche", then months. With `older`, also what
    // olderCount counts, in the same pass over the meetings.
    QList<Section> sections(const std::optional<QUuid>& excluding, const QDateTime& now,
                            int* older = nullptr) const;
    int olderCount(const QDateTime& now) const;
    // What the first search makes (the library's search map, its echoes, the statements, the
    // task list it filters) is made on workers once the user turns to the search field, so that
    // the first search takes as long as the next ones; at most once per model.
    Q_INVOKABLE void prepareSearches();
    Q_INVOKABLE void openHistory();
    void openHistory(const Filter& filter);
    // True when `url` was an app link that could be acted on.
    Q_INVOKABLE bool open(const QUrl& url);

    // ---- for views ----
    QString pageName() const;
    QString selectedMeetingText() const;
    Q_INVOKABLE void select(const QString& page, const QString& meetingId = {});
    bool searching() const { return searchResults_.has_value(); }
    QString loadErrorText() const { return loadError_.value_or(QString()); }
    QString filterTitleText() const { return filterTitle().value_or(QString()); }
    int meetingCount() const { return itemsComplete_ ? int(items_.size()) : int(listed_); }
    QString dictionaryDraftId() const;
    // A new draft for correcting a term of `line` (the line actions of transcript and summary).
    Q_INVOKABLE void correctTermOf(const QString& line);
    // The presentation of the sheet clears the draft it showed when the sheet goes away; a newer
    // draft stays.
    Q_INVOKABLE void dismissDictionaryDraft(const QString& draftId);

signals:
    void selectionChanged();
    void itemsChanged();
    void itemsLoadedChanged();
    void peopleChanged();
    void selfNameChanged();
    void structureChanged();
    void filterChanged();
    void searchTextChanged();
    void searchResultsChanged();
    void taskResultsChanged();
    void loadErrorChanged();
    void historyChanged();
    void selectedPersonChanged();
    void transcriptFocusChanged();
    void newPersonChanged();
    void dictionaryDraftChanged();
    void meetingSelectionChanged();
    void chatScopeChanged();

private:
    struct SearchAnswer;
    void scheduleSearch();
    void runSearch(const QString& query);
    void startSearch(const QString& query);
    void searchFinished(const SearchAnswer& answer);
    // The filter without the search.
    bool matchesScope(const storage::MeetingListItem& item) const;
    // The meetings' start times (milliseconds; the least value when not valid) and ids in list
    // order, side by side: the sections' pass reads these instead of every meeting's record,
    // which at 50 000 meetings is most of its time. Made when first needed after a change.
    struct ListIndex {
        std::vector<qint64> startedMs;
        std::vector<QUuid> ids;
        // Where each id stands: made once, on the worker of the first search over this list.
        const QHash<QUuid, qsizetype>& positions() const;
        mutable std::once_flag positioned;
        mutable QHash<QUuid, qsizetype> positions_;
    };
    const ListIndex& listIndex() const;
    void setLoadError(const QString& message);
    void observeMeetingList();

    std::shared_ptr<storage::AppDatabase> database_;
    support::Clock& clock_;
    std::optional<Selection> selection_ = Selection{};
    QList<storage::MeetingListItem> items_;
    mutable std::shared_ptr<const ListIndex> listIndex_;
    // The search's hits by their place in the list they were found for: the sections' pass reads
    // a bit per meeting instead of looking each one up among the hits.
    std::shared_ptr<const ListIndex> hitsList_;
    std::vector<bool> hitAt_;
    QList<storage::PersonListItem> people_;
    bool peopleLoaded_ = false;
    QString headSelfName_;
    storage::LibraryStructure structure_;
    std::optional<Filter> filter_;
    QString searchText_;
    std::optional<QSet<QUuid>> searchResults_;
    QList<storage::TaskListItem> taskResults_;
    std::unique_ptr<support::TimerHandle> searchTask_;
    std::shared_ptr<TaskSearch> taskSearch_;
    quint64 searchGeneration_ = 0;
    bool searchRunning_ = false;
    bool searchesPrepared_ = false;
    std::optional<QString> searchWaiting_;
    std::optional<QString> loadError_;
    std::optional<storage::HistoryQuery> historyPreset_;
    std::optional<Filter> historyScope_;
    std::optional<QUuid> selectedPerson_;
    MultiSelection<QUuid> meetingSelection_;
    intelligence::MeetingChat::Scope chatScope_ = intelligence::MeetingChat::Scope::all();
    std::optional<QUuid> transcriptFocus_;
    std::optional<NewPerson> newPerson_;
    std::optional<DictionaryDraft> dictionaryDraft_;
    Reads reads_ = Reads::onModelThread;
    bool itemsLoaded_ = false;
    bool itemsComplete_ = false;
    // Until the whole list is in: the meetings not in the trash, and those since `headCutoff_`.
    qint64 listed_ = 0;
    QDateTime headCutoff_;
    qint64 listedSinceCutoff_ = 0;
    std::unique_ptr<sql::Observation> observation_;
    std::unique_ptr<sql::Observation> structureObservation_;
    std::unique_ptr<sql::Observation> peopleObservation_;
};

} // namespace app
