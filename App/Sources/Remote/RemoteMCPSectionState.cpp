/*
 * Turns the state of RemoteMCP and a snapshot of the library into rows and texts for QML. appear()
 * takes the snapshot, prunes dead shares and asks for the clients; user actions are passed on to
 * RemoteMCP and come back through its signals, which lead to refresh(). refresh() rebuilds the
 * rows from the last snapshot without reading the library, so new meetings show up only after the
 * next appear(). Remote and library are set separately, and either may be absent: the getters then
 * give empty or switched-off values.
 */
#include "RemoteMCPSectionState.h"

#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Remote/MCPRemoteApp.h"
#include "App/Sources/Remote/RemoteMCP.h"
#include "KeltoUI/Design/UiClock.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QCoreApplication>

namespace app {

namespace {

QString sectionText(const char* text) {
    return QCoreApplication::translate("RemoteMCPSection", text);
}

// The form used for ids in the rows. QUuid::fromString accepts it without braces, so the setters
// below can turn a row's id back into the same QUuid.
QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces);
}

// The keys must match the role names given to apps_ in the constructor. A missing requirement
// becomes an empty string, so the delegate always gets text; the logo name is the id with a
// prefix, so an id "x" gives "logo-x".
QVariantMap appRow(const MCPRemoteApp& app) {
    return {{QStringLiteral("appId"), app.id},
            {QStringLiteral("name"), app.name},
            {QStringLiteral("symbol"), app.symbol},
            {QStringLiteral("logo"), QStringLiteral("logo-") + app.id},
            {QStringLiteral("requirement"), app.requirement.value_or(QString())},
            {QStringLiteral("steps"), app.steps},
            {QStringLiteral("guideTitle"), app.name + sectionText(" verbinden")},
            {QStringLiteral("afterText"),
             sectionText("Danach sieht ") + app.name +
                 sectionText(" nur die Meetings, die du freigegeben hast, und nur solange dieser Computer an ist.")}};
}

} // namespace

RemoteMCPSectionState::RemoteMCPSectionState(QObject* parent)
    : QObject(parent),
      templates_(new keltoui::RowsModel({"templateId", "name", "shared"},
                                        keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)),
      shared_(new keltoui::RowsModel({"meetingId", "title", "date"},
                                     keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)),
      candidates_(new keltoui::RowsModel({"meetingId", "title"},
                                         keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)),
      clients_(new keltoui::RowsModel({"clientId", "name", "detail"},
                                      keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)),
      apps_(new keltoui::RowsModel(
          {"appId", "name", "symbol", "logo", "requirement", "steps", "guideTitle", "afterText"},
          keltoui::RowsModel::Changes::inPlaceWhileTheLengthStays, this)) {
    // The apps do not depend on remote or library, so their rows are set once here. The other four
    // models stay empty until the first refresh().
    QList<QVariantMap> rows;
    for (const auto& app : MCPRemoteApp::all()) rows << appRow(app);
    apps_->setRows(rows);
}

RemoteMCPSectionState::~RemoteMCPSectionState() = default;

// Defined here because the header only declares RemoteMCP, and the conversion to QObject* needs
// the full type.
QObject* RemoteMCPSectionState::remoteObject() const {
    return remote_.data();
}

// An object of another type casts to null and so counts as no remote.
void RemoteMCPSectionState::setRemoteObject(QObject* remote) {
    setRemote(qobject_cast<RemoteMCP*>(remote));
}

void RemoteMCPSectionState::setRemote(RemoteMCP* remote) {
    if (remote == remote_) return;
    // The old connections go first, or the previous remote would go on triggering refresh(). The
    // qualified name is needed because this class's own disconnect(clientId) hides the one of
    // QObject.
    for (const auto& connection : connections_) QObject::disconnect(connection);
    connections_.clear();
    remote_ = remote;
    if (remote) {
        connections_ << connect(remote, &RemoteMCP::settingsChanged, this, &RemoteMCPSectionState::refresh)
                     << connect(remote, &RemoteMCP::clientsChanged, this, &RemoteMCPSectionState::refresh)
                     << connect(&remote->relay(), &MCPRelay::stateChanged, this, &RemoteMCPSectionState::refresh)
                     << connect(&remote->relay(), &MCPRelay::lastRequestChanged, this,
                                &RemoteMCPSectionState::refresh)
                     << connect(remote, &RemoteMCP::saveProblemChanged, this, &RemoteMCPSectionState::changed);
    }
    emit remoteChanged();
    refresh();
}

// Only replaces the read functions. The lists on show keep the old snapshot until appear() runs.
// An object that is no LibraryModel, or one without a database, leaves both functions empty, which
// appear() treats as not read.
void RemoteMCPSectionState::setLibraryObject(QObject* library) {
    if (library == libraryObject_) return;
    libraryObject_ = library;
    Library reads;
    if (auto* model = qobject_cast<LibraryModel*>(library); model && model->database()) {
        // The functions hold the database itself and do not reach through the model again.
        const auto database = model->database();
        reads.templates = [database] { return database->templates(); };
        reads.meetings = [database] {
            QList<remotetexts::MeetingEntry> entries;
            for (const auto& item : database->meetingList())
                entries << remotetexts::MeetingEntry{item.meeting->id, item.meeting->title, item.meeting->startedAt};
            return entries;
        };
    }
    setLibrary(std::move(reads));
    emit libraryChanged();
}

void RemoteMCPSectionState::setLibrary(Library library) {
    library_ = std::move(library);
}

// The two reads are guarded separately, so a failure of one does not cost the other. Example:
// shares are meeting M1 and templates T1 and T2, the meetings cannot be read, and the templates
// read gives only T1. M1 stays shared, T2 is dropped.
void RemoteMCPSectionState::appear() {
    bool templatesRead = false, meetingsRead = false;
    templateList_.clear();
    meetings_.clear();
    try {
        if (library_.templates) {
            templateList_ = library_.templates();
            templatesRead = true;
        }
    } catch (...) {
        templateList_.clear();
    }
    try {
        if (library_.meetings) {
            meetings_ = library_.meetings();
            meetingsRead = true;
        }
    } catch (...) {
        meetings_.clear();
    }
    if (remote_) {
        // A list that could not be read stands for "everything still exists": an empty set would
        // drop every share of its kind.
        const auto& settings = remote_->settings();
        // Starting from the shares themselves makes pruning a no-op for a kind that was not read.
        // A read that succeeded replaces the set, even with an empty one, which then drops all
        // shares of that kind.
        QSet<QUuid> meetingIds(settings.meetingIds.begin(), settings.meetingIds.end());
        QSet<QUuid> templateIds(settings.templateIds.begin(), settings.templateIds.end());
        if (meetingsRead) {
            meetingIds.clear();
            for (const auto& meeting : meetings_) meetingIds.insert(meeting.id);
        }
        if (templatesRead) {
            templateIds.clear();
            for (const auto& one : templateList_) templateIds.insert(one.id);
        }
        remote_->prune(meetingIds, templateIds);
    }
    // Needed even after prune(), which signals only when it dropped something; the new snapshot
    // must be shown either way.
    refresh();
    if (remote_ && remote_->enabled()) remote_->loadClients();
}

void RemoteMCPSectionState::setEnabled(bool on) {
    if (remote_) remote_->setEnabled(on);
}

// The row is not changed here: RemoteMCP signals settingsChanged, and refresh() sets the switch
// from the stored shares.
void RemoteMCPSectionState::setTemplateShared(const QString& id, bool shared) {
    if (remote_) remote_->setSharedTemplate(shared, QUuid::fromString(id));
}

void RemoteMCPSectionState::setMeetingShared(const QString& id, bool shared) {
    if (remote_) remote_->setSharedMeeting(shared, QUuid::fromString(id));
}

// The address is the same for each app; the id only marks whose button was used. Pressing the same
// one again copies again but sends no signal, as copied_ stays the same.
void RemoteMCPSectionState::copyAddress(const QString& appId) {
    if (remote_) remote_->copyAddress();
    if (copied_ == appId) return;
    copied_ = appId;
    emit changed();
}

// RemoteMCP wants the whole client, since it names it if the call fails. An id that is no longer
// in the list does nothing.
void RemoteMCPSectionState::disconnect(const QString& clientId) {
    if (!remote_) return;
    for (const auto& client : remote_->clients())
        if (client.id == clientId) return remote_->disconnect(client);
}

bool RemoteMCPSectionState::enabled() const {
    return remote_ && remote_->enabled();
}

// Worked out at each read against the current time. No timer runs here, so bindings read it again
// only when changed is sent.
remotetexts::Status RemoteMCPSectionState::status() const {
    if (!remote_) return remotetexts::status(false, MCPRelay::State{}, {}, {}, keltoui::uiClock().now());
    const MCPRelay& relay = remote_->relay();
    return remotetexts::status(remote_->enabled(), relay.state(), relay.lastClient(), relay.lastRequestAt(),
                               keltoui::uiClock().now());
}

// Counts rows, not switches: templates_ has a row for each template in the snapshot, so a single
// unshared template already makes this false.
bool RemoteMCPSectionState::nothingShared() const {
    return templates_->rowCount() == 0 && shared_->rowCount() == 0;
}

// While rows exist there is no text, even during a reload, so the known clients stay on show
// without a loading line.
QString RemoteMCPSectionState::clientsEmptyText() const {
    if (clients_->rowCount() > 0) return {};
    return remote_ && remote_->loadingClients() ? sectionText("Wird geladen …")
                                                : sectionText("Noch keine KI-App verbunden.");
}

QString RemoteMCPSectionState::clientsProblem() const {
    return remote_ ? remote_->clientsProblem().value_or(QString()) : QString();
}

QString RemoteMCPSectionState::saveProblem() const {
    return remote_ ? remote_->saveProblem().value_or(QString()) : QString();
}

// The shares come from RemoteMCP, names and dates from the snapshot. One row list serves four
// models in turn and must be cleared after each setRows, or rows of one kind would end up in the
// next model.
void RemoteMCPSectionState::refresh() {
    const QList<QUuid> meetingIds = remote_ ? remote_->settings().meetingIds : QList<QUuid>();
    const QList<QUuid> templateIds = remote_ ? remote_->settings().templateIds : QList<QUuid>();
    QList<QVariantMap> rows;
    for (const auto& one : templateList_)
        rows << QVariantMap{{QStringLiteral("templateId"), uuidText(one.id)},
                            {QStringLiteral("name"), one.name},
                            {QStringLiteral("shared"), templateIds.contains(one.id)}};
    templates_->setRows(rows);
    rows.clear();
    for (const auto& meeting : remotetexts::sharedMeetings(meetings_, meetingIds))
        rows << QVariantMap{{QStringLiteral("meetingId"), uuidText(meeting.id)},
                            {QStringLiteral("title"), remotetexts::displayTitle(meeting.title)},
                            {QStringLiteral("date"), remotetexts::abbreviatedDateTime(meeting.startedAt)}};
    shared_->setRows(rows);
    rows.clear();
    for (const auto& meeting : remotetexts::menuCandidates(meetings_, meetingIds))
        rows << QVariantMap{{QStringLiteral("meetingId"), uuidText(meeting.id)},
                            {QStringLiteral("title"), remotetexts::displayTitle(meeting.title) +
                                                          QStringLiteral(" · ") +
                                                          remotetexts::numericDate(meeting.startedAt)}};
    candidates_->setRows(rows);
    rows.clear();
    // Taken once, so that the details of all clients refer to the same moment.
    const QDateTime now = keltoui::uiClock().now();
    if (remote_)
        for (const auto& client : remote_->clients())
            rows << QVariantMap{{QStringLiteral("clientId"), client.id},
                                {QStringLiteral("name"), client.name},
                                {QStringLiteral("detail"), remotetexts::clientDetail(client, now)}};
    clients_->setRows(rows);
    // Sent last, because nothingShared() and clientsEmptyText() read the row counts of the models
    // filled above.
    emit changed();
}

} // namespace app
