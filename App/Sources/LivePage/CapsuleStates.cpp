/*
 * Works out what the floating capsule and the start/stop capsule display, and passes their clicks
 * on to the recorder or the pilot. The getters keep no state: they read recorder() and pilot()
 * afresh, and both pointers may be null, which gives a default or empty value and makes the button
 * methods do nothing. Face, note kind and phase are fixed keys for the views, whereas ui() and
 * texts supply the words people read.
 */
#include "CapsuleStates.h"
#include "LivePageText.h"

#include "App/Sources/Recorder/RecorderController.h"
#include "LiveContext.h"
#include "LiveTexts.h"
#include "NoticeList.h"

#include <QCoreApplication>

namespace livepage {

namespace {
using Phase = app::RecorderController::PhaseKind;
} // namespace

QString OverlayCapsuleState::face() const {
    const auto* r = recorder();
    if (!r) return QStringLiteral("recording");
    // The resume face needs a phase other than recording and the question face needs recording, so
    // the two never compete; everything else falls back to the recording face.
    if (r->phaseKind() != Phase::recording && r->resumeWindow()) return QStringLiteral("resume");
    if (pilot() && !pilot()->switchOffer().isEmpty() && r->phaseKind() == Phase::recording)
        return QStringLiteral("question");
    return QStringLiteral("recording");
}

QString OverlayCapsuleState::badge() const {
    return recorder() ? recorder()->languageBadgeText() : QString();
}
QString OverlayCapsuleState::badgeLabel() const {
    return texts::languageBadgeLabel(badge());
}
QString OverlayCapsuleState::badgeHelp() const {
    return texts::languageBadgeHelp();
}

QString OverlayCapsuleState::noteKind() const {
    if (!recorder() || !recorder()->microphoneNote()) return {};
    // The switch has no default, so a compiler can warn when a new kind is added; the empty result
    // below covers a value outside the enumerators.
    switch (recorder()->microphoneNote()->kind) {
    case app::MicrophoneNote::Kind::switched:
        return QStringLiteral("switched");
    case app::MicrophoneNote::Kind::previousAvailable:
        return QStringLiteral("previousAvailable");
    case app::MicrophoneNote::Kind::noSound:
        return QStringLiteral("noSound");
    }
    return {};
}

QString OverlayCapsuleState::noteTitle() const {
    const auto* r = recorder();
    return r && r->microphoneNote() ? texts::microphoneNoteTitle(*r->microphoneNote()) : QString();
}

QString OverlayCapsuleState::noteHelp() const {
    const auto* r = recorder();
    return r && r->microphoneNote() ? texts::microphoneNoteHelp(*r->microphoneNote()) : QString();
}

QString OverlayCapsuleState::alert() const {
    const auto* r = recorder();
    if (!r || !isRecording()) return {};
    // Every unsaved track is checked for a full disk before the general wording is used. If the
    // first track failed for another reason and the second because the disk is full, the capsule
    // still says the disk is full.
    for (const auto& [track, error] : r->unsavedTracks())
        if (error.diskFull()) return ui("Speicher voll");
    if (!r->unsavedTracks().empty()) return ui("Nicht gesichert");
    // Unsaved audio has already returned above, so a lost source is named only when all tracks are
    // being saved. The body returns in its first pass, so the first entry alone decides the word.
    for (const auto& [track, loss] : r->lostTracks()) {
        if (loss == audiocapture::RecordingSession::Loss::server) return ui("Audio-Server fehlt");
        return track == audiocapture::TrackKind::mic ? ui("Mikrofon fehlt") : ui("Meeting-Ton fehlt");
    }
    return {};
}

QString OverlayCapsuleState::alertHelp() const {
    const auto* r = recorder();
    if (!r || alert().isEmpty()) return {};
    // The same words as the live page's notice.
    const std::vector<Notice> notices = buildNotices(NoticeListModel::input(*r));
    // The first matching notice in list order supplies the text. The prefix tests cover ids that
    // continue after "unsaved-" or "lost-"; other notices are passed over.
    for (const Notice& notice : notices)
        if (notice.id == QLatin1String("disk-full") || notice.id.startsWith(QLatin1String("unsaved-")) ||
            notice.id.startsWith(QLatin1String("lost-")) || notice.id == QLatin1String("server-lost"))
            return notice.text;
    return {};
}

QString OverlayCapsuleState::unsavedEnd() const {
    return recorder() ? recorder()->lastUnsavedEndText() : QString();
}

QString OverlayCapsuleState::offer() const {
    return pilot() ? pilot()->switchOffer() : QString();
}

void OverlayCapsuleState::stop() {
    if (recorder()) recorder()->stop();
}
void OverlayCapsuleState::resume() {
    if (recorder()) recorder()->resumeJustStopped();
}
void OverlayCapsuleState::toggleLanguage() {
    if (recorder()) recorder()->toggleAppleLanguage();
}
void OverlayCapsuleState::acceptSwitch() {
    if (pilot()) pilot()->acceptSwitch();
}
void OverlayCapsuleState::declineSwitch() {
    if (pilot()) pilot()->declineSwitch();
}
void OverlayCapsuleState::switchBack() {
    if (recorder()) recorder()->switchMicrophoneBack();
}
void OverlayCapsuleState::showNote() {
    if (LiveContext::shared().showNote) LiveContext::shared().showNote();
}
QString OverlayCapsuleState::switchQuestion(const QString& app) {
    return texts::switchQuestion(app);
}

QString RecordingCapsuleState::phase() const {
    if (!recorder()) return QStringLiteral("idle");
    switch (recorder()->phaseKind()) {
    case Phase::idle:
        return QStringLiteral("idle");
    case Phase::starting:
        return QStringLiteral("starting");
    case Phase::recording:
        return QStringLiteral("recording");
    case Phase::finishing:
        return QStringLiteral("finishing");
    }
    return {};
}

QString RecordingCapsuleState::label() const {
    const QString p = phase();
    if (p == QLatin1String("starting")) return ui("Startet …");
    if (p == QLatin1String("finishing")) return ui("Wird abgeschlossen …");
    if (p == QLatin1String("recording")) return ui("Stopp");
    // This tests the same hint as click(). The two conditions must change together, or the label
    // would announce one action while the click runs another.
    return pilot() && !pilot()->hint().isEmpty() ? ui("Meeting aufnehmen") : ui("Aufnahme starten");
}

// While starting or finishing, the capsule is disabled. click() does not check this itself, so the
// view has to honour it.
bool RecordingCapsuleState::enabled() const {
    const QString p = phase();
    return p == QLatin1String("idle") || p == QLatin1String("recording");
}

QString RecordingCapsuleState::tip() const {
    return isRecording() ? ui("Aufnahme beenden") : ui("Mikrofon und Meeting-Ton aufnehmen");
}

QString RecordingCapsuleState::badge() const {
    return recorder() ? recorder()->languageBadgeText() : QString();
}
QString RecordingCapsuleState::badgeLabel() const {
    return texts::languageBadgeLabel(badge());
}

QString RecordingCapsuleState::badgeHelp() const {
    return texts::languageBadgeHelp();
}

void RecordingCapsuleState::click() {
    if (!recorder()) return;
    // The recording test comes first so that a click during a recording reaches toggle() even
    // while the pilot still has a hint. Otherwise a hint sends the click to the pilot, and without
    // one the recorder is toggled directly.
    if (!isRecording() && pilot() && !pilot()->hint().isEmpty()) {
        pilot()->recordDetected();
        return;
    }
    recorder()->toggle();
}

void RecordingCapsuleState::toggleLanguage() {
    if (recorder()) recorder()->toggleAppleLanguage();
}

} // namespace livepage
