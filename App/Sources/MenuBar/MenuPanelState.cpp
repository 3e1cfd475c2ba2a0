#include "MenuPanelState.h"

#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingWatcher/MeetingWatcher.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "KeltoUI/Shell/AppLock.h"
#include "Storage/Reports/LocaleDates.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace app {

namespace {

QString ui(const char* text) {
    return QCoreApplication::translate("MenuPanel", text);
}

QString clockText(qint64 seconds) {
    seconds = std::max<qint64>(0, seconds);
    if (seconds < 3600) return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
    return QString::asprintf("%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Hours and minutes in the locale's short time (some locales' short form carries seconds).
QString shortTime(const QDateTime& date, const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    format.remove(QRegularExpression(QStringLiteral("[^Hhm]*s+")));
    return locale.toString(date.toLocalTime().time(), format);
}

// Abbreviated weekday, day and two-digit month in the locale's order and punctuation, as the
// meeting lists write it: "Do., 17.12.".
QString shortDay(const QDateTime& date, const QLocale& locale) {
    return storage::LocaleDates::withSkeleton(date, QStringLiteral("EEEdMM"), locale);
}

} // namespace

int MenuPanelRecents::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant MenuPanelRecents::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    switch (role) {
    case meetingIdRole: return row.id.toString(QUuid::WithoutBraces);
    case titleRole: return row.title;
    case dayRole: return row.day;
    }
    return {};
}

QHash<int, QByteArray> MenuPanelRecents::roleNames() const {
    return {{meetingIdRole, "meetingId"}, {titleRole, "title"}, {dayRole, "day"}};
}

void MenuPanelRecents::setRows(const QList<Row>& rows) {
    if (rows == rows_) return;
    const bool counted = rows.size() != rows_.size();
    beginResetModel();
    rows_ = rows;
    endResetModel();
    if (counted) emit countChanged();
}

MenuPanelState::MenuPanelState(Sources sources, Hooks hooks, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), hooks_(std::move(hooks)), recent_(new MenuPanelRecents(this)) {
    RecorderController* recorder = sources_.recorder;
    connect(recorder, &RecorderController::phaseChanged, this, [this] {
        emit changed();
        emit timeLineChanged();
    });
    connect(recorder, &RecorderController::meetingTitleChanged, this, &MenuPanelState::changed);
    connect(recorder, &RecorderController::languageBadgeChanged, this, &MenuPanelState::changed);
    connect(recorder, &RecorderController::nowChanged, this, &MenuPanelState::timeLineChanged);
    connect(recorder, &RecorderController::meetingNotesChanged, this, &MenuPanelState::notesChanged);
    if (sources_.watcher) connect(sources_.watcher, &MeetingWatcher::pilotChanged, this, &MenuPanelState::changed);
    if (sources_.lock) connect(sources_.lock, &keltoui::AppLock::isLockedChanged, this, &MenuPanelState::changed);
    connect(sources_.library, &LibraryModel::itemsChanged, this, [this] {
        refreshRecent();
        emit changed();
    });
    refreshRecent();
}

bool MenuPanelState::recording() const {
    return sources_.recorder->phaseKind() == RecorderController::PhaseKind::recording;
}

bool MenuPanelState::finishing() const {
    return sources_.recorder->phaseKind() == RecorderController::PhaseKind::finishing;
}

bool MenuPanelState::locked() const {
    return sources_.lock && sources_.lock->isLocked();
}

QObject* MenuPanelState::lockObject() const {
    return sources_.lock;
}

bool MenuPanelState::detectedShown() const {
    return !recording() && sources_.watcher && !sources_.watcher->hintName().isEmpty();
}

QString MenuPanelState::detectedText() const {
    if (!sources_.watcher || sources_.watcher->hintName().isEmpty()) return {};
    return ui("Meeting in %1 erkannt").arg(sources_.watcher->hintName());
}

QString MenuPanelState::title() const {
    const QString& title = sources_.recorder->meetingTitle();
    return title.isEmpty() ? ui("Meeting") : title;
}

QString MenuPanelState::languageBadge() const {
    return recording() ? sources_.recorder->languageBadgeText() : QString();
}

QString MenuPanelState::languageBadgeLabel() const {
    return languageBadge() == u"DE" ? ui("Sprache Deutsch, umschalten auf Englisch")
                                    : ui("Sprache Englisch, umschalten auf Deutsch");
}

QString MenuPanelState::languageBadgeHelp() const {
    return ui("PocketSphinx erkennt eine Sprache: hier zwischen Deutsch und Englisch umschalten");
}

QString MenuPanelState::timeLineOf(const QDateTime& since, const QDateTime& now, const QLocale& locale) {
    // Whole seconds, truncated.
    const qint64 seconds = since.isValid() && now.isValid() ? since.msecsTo(now) / 1000 : 0;
    return ui("seit ") + shortTime(since, locale) + ui(" Uhr · ") + clockText(seconds);
}

QString MenuPanelState::timeLine() const {
    if (!recording()) return {};
    return timeLineOf(sources_.recorder->startedAt(), sources_.recorder->now(), sources_.locale);
}

QString MenuPanelState::notes() const {
    return sources_.recorder->meetingNotes();
}

void MenuPanelState::setNotes(const QString& notes) {
    // Only the running meeting's notes, and never while the lock hides them.
    if (!titleAndNotesShown() || notes == sources_.recorder->meetingNotes()) return;
    sources_.recorder->setMeetingNotes(notes);
}

QString MenuPanelState::startTitle() const {
    return recording() ? ui("Stopp") : ui("Aufnahme starten");
}

QString MenuPanelState::startSymbol() const {
    return recording() ? QStringLiteral("stop.fill") : QStringLiteral("waveform");
}

bool MenuPanelState::startEnabled() const {
    const auto phase = sources_.recorder->phaseKind();
    return phase == RecorderController::PhaseKind::idle || phase == RecorderController::PhaseKind::recording;
}

QString MenuPanelState::openTitle() const {
    return recording() ? ui("Notiz öffnen") : ui("veskara_ öffnen");
}

QString MenuPanelState::listTitle(const QString& title) {
    const QString trimmed = title.trimmed();
    return trimmed.isEmpty() ? ui("Meeting") : trimmed;
}

QString MenuPanelState::recentWhen(const QDateTime& startedAt, const QLocale& locale) {
    return shortDay(startedAt, locale) + u' ' + shortTime(startedAt, locale);
}

void MenuPanelState::refreshRecent() {
    QList<MenuPanelRecents::Row> rows;
    for (const auto& item : sources_.library->items()) {
        if (rows.size() == MenuPanelRecents::limit) break;
        rows.append({item.id(), listTitle(item.meeting->title), recentWhen(item.meeting->startedAt, sources_.locale)});
    }
    recent_->setRows(rows);
}

void MenuPanelState::recordDetected() {
    if (!detectedShown()) return;
    sources_.watcher->recordDetected();
}

void MenuPanelState::toggle() {
    if (!startEnabled()) return;
    sources_.recorder->toggle();
}

void MenuPanelState::toggleLanguage() {
    if (!titleAndNotesShown() || languageBadge().isEmpty()) return;
    sources_.recorder->toggleAppleLanguage();
}

void MenuPanelState::openCurrent() {
    sources_.library->setSelection(LibraryModel::Selection{LibraryModel::Page::current, {}});
    if (hooks_.showMain) hooks_.showMain();
}

void MenuPanelState::openMeeting(const QString& meetingId) {
    const QUuid id(meetingId);
    if (id.isNull()) return;
    sources_.library->setSelection(LibraryModel::Selection{LibraryModel::Page::meeting, id});
    if (hooks_.showMain) hooks_.showMain();
}

void MenuPanelState::openSettings() {
    if (hooks_.openSettings) hooks_.openSettings();
}

} // namespace app
