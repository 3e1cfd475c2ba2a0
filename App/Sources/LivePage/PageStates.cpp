/*
 * Turns the recorder, the meeting watcher and the permission state into the texts and flags a QML
 * page binds to. Nearly every getter computes its answer from those sources when read, so a change
 * only has to be announced by a signal. One class decides which banners show and forwards their
 * buttons; the other serves title, notes, summary and transcript column, and holds just the chosen
 * page and whether a summary was there last. Recorder and watcher may be absent, so they are
 * checked before use.
 */
#include "PageStates.h"
#include "LivePageText.h"

#include "App/Sources/MeetingPage/SummaryLayout.h"
#include "App/Sources/MainWindow/MeetingSplit.h"
#include "App/Sources/Recorder/RecorderController.h"
#include "LiveContext.h"
#include "LiveTexts.h"

#include <QCoreApplication>
#include <algorithm>
#include <QDesktopServices>
#include <QSettings>

namespace livepage {

MeetingBannersState::MeetingBannersState(QObject* parent) : RecorderFollower(parent) {
    setPermissions(LiveContext::shared().permissions);
}

void MeetingBannersState::setPermissions(PermissionState* permissions) {
    // Drops every connection from the old object to this one first, so that setting the same
    // object again does not make each change arrive twice.
    if (permissions_) disconnect(permissions_, nullptr, this, nullptr);
    permissions_ = permissions;
    if (permissions_)
        connect(permissions_, &PermissionState::itemsChanged, this, &MeetingBannersState::changed);
    emit changed();
}

bool MeetingBannersState::permissionShown() const {
    return permissions_ && !permissions_->blocking().isEmpty();
}

QString MeetingBannersState::permissionText() const {
    if (!permissionShown()) return {};
    // first() needs a list that is not empty, which permissionShown() has just checked. With
    // several permissions blocking, only the first is named, and the button opens the settings of
    // that same one.
    const auto item = permissions_->blocking().first();
    // Both values go into one arg() call: chained calls would also replace a "%2" that stands in
    // the title.
    return ui("%1 ist nicht erlaubt. Ohne sie kann veskara_ nicht %2.").arg(item.title, item.purpose);
}

bool MeetingBannersState::permissionHasButton() const {
    return permissionShown() && permissions_->blocking().first().settingsURL.isValid();
}

bool MeetingBannersState::detectedShown() const {
    return pilot() && !pilot()->hint().isEmpty() && !isRecording();
}

QString MeetingBannersState::detectedTitle() const {
    return detectedShown() ? ui("Meeting in %1 erkannt").arg(pilot()->hint()) : QString();
}

QString MeetingBannersState::ignoreTip() const {
    return detectedShown()
               ? ui("%1 startet künftig keine Erkennung mehr (rückgängig unter Einstellungen › Einrichtung)")
                     .arg(pilot()->hint())
               : QString();
}

// Needs a recording where detectedShown() needs none, so the two banners exclude each other.
bool MeetingBannersState::switchShown() const {
    return pilot() && !pilot()->switchOffer().isEmpty() && isRecording();
}
QString MeetingBannersState::switchApp() const {
    return switchShown() ? pilot()->switchOffer() : QString();
}

void MeetingBannersState::openPermissionSettings() {
    if (!permissionHasButton()) return;
    const QUrl url = permissions_->blocking().first().settingsURL;
    if (permissions_->open)
        permissions_->open(url);
    else
        QDesktopServices::openUrl(url);
}

void MeetingBannersState::dismissDetected() {
    if (pilot()) pilot()->dismissDetected();
}
void MeetingBannersState::ignoreDetected() {
    if (pilot() && !pilot()->hint().isEmpty()) pilot()->ignore(pilot()->hint());
}
void MeetingBannersState::acceptSwitch() {
    if (pilot()) pilot()->acceptSwitch();
}
void MeetingBannersState::declineSwitch() {
    if (pilot()) pilot()->declineSwitch();
}

QString LivePageState::meta() const {
    return texts::meta(isRecording(), recorder() ? recorder()->startedAt() : QDateTime());
}

QString LivePageState::title() const {
    return recorder() ? recorder()->meetingTitle() : QString();
}
void LivePageState::setTitle(const QString& title) {
    // An unchanged text is not written back, so a field that echoes the value it was just given
    // causes no new write to the recorder.
    if (recorder() && title != recorder()->meetingTitle()) recorder()->setMeetingTitle(title);
}
QString LivePageState::notes() const {
    return recorder() ? recorder()->meetingNotes() : QString();
}
void LivePageState::setNotes(const QString& notes) {
    if (recorder() && notes != recorder()->meetingNotes()) recorder()->setMeetingNotes(notes);
}

bool LivePageState::hasSummary() const {
    return recorder() && recorder()->previousSummary().has_value();
}
QString LivePageState::summary() const {
    return hasSummary() ? app::SummaryLayout::visible(*recorder()->previousSummary()) : QString();
}

void LivePageState::setPage(const QString& page) {
    // Any text but the two known ones leaves the choice as it is. "summary" is accepted even while
    // there is none; shownPage() then still gives "notes".
    if (page_ == page || (page != QLatin1String("notes") && page != QLatin1String("summary"))) return;
    page_ = page;
    emit pageChanged();
}

QString LivePageState::shownPage() const {
    return hasSummary() ? page_ : QStringLiteral("notes");
}

void LivePageState::sourcesChanged() {
    const bool has = hasSummary();
    emit changed();
    // shownPage depends on the summary as well as on the choice, but notifies through pageChanged,
    // which changed() does not cover. With "summary" chosen, losing the summary turns shownPage to
    // "notes" and a new one turns it back, since page_ stays.
    if (has != hadSummary_) {
        hadSummary_ = has;
        emit pageChanged();
    }
}

QString LivePageState::providerText() const {
    if (!isRecording() || !recorder()->liveProvider() || liveUnavailable()) return {};
    return QStringLiteral("· ") + livetranscription::displayName(*recorder()->liveProvider());
}

QString LivePageState::currentMeetingId() const {
    return recorder() && recorder()->currentMeetingID()
               ? recorder()->currentMeetingID()->toString(QUuid::WithoutBraces)
               : QString();
}

double LivePageState::storedColumnWidth() const {
    bool ok = false;
    const double width = LiveContext::shared().openSettings()->value(app::MeetingSplit::widthKey, 300.0).toDouble(&ok);
    return ok ? width : 300.0;
}

void LivePageState::setStoredColumnWidth(double width) {
    LiveContext::shared().openSettings()->setValue(app::MeetingSplit::widthKey, width);
    emit columnWidthChanged();
}

bool LivePageState::liveUnavailable() const {
    if (!isRecording()) return false;
    const auto& failed = recorder()->liveSetupFailures();
    // True only when every track failed: with the microphone failed and the system track set up,
    // the result is false.
    return std::all_of(std::begin(audiocapture::allTrackKinds), std::end(audiocapture::allTrackKinds),
                       [&failed](audiocapture::TrackKind track) { return failed.contains(track); });
}

QString LivePageState::liveReason() const {
    if (liveUnavailable()) {
        // The tracks fail for the same reason; the first one names it.
        const auto& status = recorder()->liveStatus();
        // begin() can be dereferenced because liveUnavailable() found every track kind among the
        // failures. The status may still lack that track; the reason line then stays empty.
        const auto first = status.find(*recorder()->liveSetupFailures().begin());
        const QString why = first != status.end() ? first->second.text : QString();
        // The recogniser lacks only this language's model: the other language brings it back.
        const auto badge = recorder()->languageBadge();
        // Both the badge and the other language must be there, as the text names both and quotes
        // the badge as the thing to click.
        if (const auto other = recorder()->resumingLanguage(); badge && other)
            return ui("Auf %1 kommt kein Live-Transkript.").arg(app::languageName(*badge)) + QLatin1Char('\n') +
                   why + QLatin1Char('\n') +
                   ui("Ein Klick auf „%1“ schaltet zurück auf %2, dann geht das Live-Transkript weiter. Die "
                      "Aufnahme selbst läuft.")
                       .arg(*badge, app::languageName(*other));
        return ui("Für diese Aufnahme kommt kein Live-Transkript.") + QLatin1Char('\n') + why +
               QLatin1Char('\n') +
               ui("Ein Live-Transkript gibt es mit einem eigenen API-Key, mit der Anmeldung bei veskara_ oder "
                  "mit einem Modell auf diesem Computer. Die Aufnahme selbst läuft.");
    }
    if (isRecording()) {
        // No engine is connected and one is reconnecting or gave up: nobody's words will come
        // until that changes, so the column says why instead of waiting for speech.
        const auto& status = recorder()->liveStatus();
        QString why;
        bool connected = false;
        for (const auto track : audiocapture::allTrackKinds) {
            const auto found = status.find(track);
            // A set-up failure has a notice of its own.
            if (found == status.end() || recorder()->liveSetupFailures().contains(track)) continue;
            using Kind = livetranscription::LiveConnectionStatus::Kind;
            // One connected track keeps the notice away: microphone reconnecting and system
            // connected gives an empty reason. With none connected, the first non-empty text in
            // the order of allTrackKinds is shown.
            if (found->second.kind == Kind::connected) connected = true;
            if ((found->second.kind == Kind::reconnecting || found->second.kind == Kind::failed) && why.isEmpty())
                why = found->second.text;
        }
        if (!connected && !why.isEmpty())
            return ui("Gerade kommt kein Live-Transkript: %1").arg(why) + QLatin1Char('\n') +
                   ui("Die Aufnahme selbst läuft weiter.");
    }
    return {};
}

QString LivePageState::transcriptHint() const {
    if (const QString why = liveReason(); !why.isEmpty()) return why;
    return isRecording() ? ui("Das Transkript erscheint hier, sobald jemand spricht.")
                         : ui("Während der Aufnahme steht hier mit, was gesagt wird.");
}

QObject* LivePageState::transcript() const {
    return recorder() ? recorder()->transcriptModel() : nullptr;
}

QString LivePageState::speakerName(const QString& track, const QString& label) const {
    // Any track text other than "system" counts as the microphone; an empty label is passed on as
    // no label at all.
    return texts::speakerName(track == QLatin1String("system") ? TrackKind::system : TrackKind::mic,
                              label.isEmpty() ? std::nullopt : std::optional(label),
                              LiveContext::shared().selfName());
}

QString LivePageState::spokenLine(int row) const {
    if (!recorder()) return {};
    const auto& rows = recorder()->transcriptModel()->rows();
    // Negative rows are refused before the cast to an unsigned type, where -1 would become the
    // largest value.
    if (row < 0 || std::size_t(row) >= rows.size()) return {};
    const auto& line = rows[std::size_t(row)];
    const QString track = line.track == TrackKind::system ? QStringLiteral("system") : QStringLiteral("mic");
    return speakerName(track, line.speaker.value_or(QString())) + QStringLiteral(": ") + line.text;
}

QString LivePageState::clock(qint64 ms) {
    // Integer division drops the partial second: 61999 ms gives 61.
    return texts::clock(ms / 1000);
}

} // namespace livepage
