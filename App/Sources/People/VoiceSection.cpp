/*
 * Works out what a person's page shows and offers for a voice: the label, a sample to play, and
 * learning or deleting a profile. The state comes from VoiceRecognition and the database; only the
 * list of samples is kept here, and the getters compute the rest on each read. The setters and the
 * recognition's own signals therefore all end in one shared changed signal. Playing, its help text
 * and learning draw on the same offered sample. Learning takes two calls, askConsent and then
 * confirmLearn.
 */
#include "App/Sources/People/VoiceSection.h"

#include "App/Sources/People/PeopleServices.h"
#include "App/Sources/People/PersonScopes.h"
#include "App/Sources/VoiceRecognition/VoiceRecognition.h"
#include "KeltoUI/Shell/ShellCommands.h"

#include <QFileInfo>

namespace app {

namespace {

// An abbreviated date without time: "18. Dez. 2026" in German.
QString abbreviatedDate(const QDateTime& at) {
    const QLocale locale;
    // The day is the local one: 23:30 UTC on the 17th shows as the 18th in Germany.
    const QDate day = at.toLocalTime().date();
    if (locale.language() == QLocale::German) return locale.toString(day, QStringLiteral("d. MMM yyyy"));
    return locale.toString(day, QLocale::ShortFormat);
}

} // namespace

VoiceSectionState::VoiceSectionState(QObject* parent) : QObject(parent) {
    // Without this, changes in the installed recognition would go unnoticed until setVoices is
    // called.
    follow();
}

VoiceSectionState::~VoiceSectionState() {
    // Leaving the person ends any sample.
    if (VoiceRecognition* voices = recognition(); voices && voices->playing()) voices->stop();
}

void VoiceSectionState::setLibrary(QObject* library) {
    auto* model = qobject_cast<LibraryModel*>(library);
    if (model == library_) return;
    library_ = model;
    // The samples are reloaded before changed is emitted, so getters read by listeners already see
    // the new ones. The other setters keep the same order.
    load();
    emit changed();
}

QObject* VoiceSectionState::voices() const {
    return recognition();
}

// Tells "never given" from "given as null": after setVoices(nullptr) the section works without
// recognition instead of falling back to the installed one.
VoiceRecognition* VoiceSectionState::recognition() const {
    return voicesGiven_ ? voices_.data() : PeopleServices::installed().voices;
}

// Both members must be set before follow and load, since these find the recognition through them.
void VoiceSectionState::setVoices(QObject* voices) {
    voices_ = qobject_cast<VoiceRecognition*>(voices);
    voicesGiven_ = true;
    follow();
    load();
    emit changed();
}

void VoiceSectionState::setContactId(const QString& id) {
    const QUuid uuid = QUuid::fromString(id);
    if (uuid == contactId_) return;
    // Stops a running sample before the id changes, so the previous person's voice does not play
    // on under the next person.
    if (VoiceRecognition* voices = recognition(); voices && voices->playing()) voices->stop();
    contactId_ = uuid;
    load();
    emit changed();
}

void VoiceSectionState::setIsSelf(bool isSelf) {
    if (isSelf == isSelf_) return;
    isSelf_ = isSelf;
    load();
    emit changed();
}

// Old connections are cut first; otherwise a replaced recognition would still trigger changed, and
// calling this twice would trigger it twice for each signal.
void VoiceSectionState::follow() {
    for (const auto& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    VoiceRecognition* voices = recognition();
    if (!voices) return;
    // The getters hold no copies, so forwarding is enough. A further signal whose value a getter
    // uses must be added here, or the view keeps the old text.
    for (auto signal : {&VoiceRecognition::enabledChanged, &VoiceRecognition::ownVoiceEnabledChanged,
                        &VoiceRecognition::ownVoiceMeetingsChanged, &VoiceRecognition::ownVoiceProblemChanged,
                        &VoiceRecognition::learningOwnVoiceChanged, &VoiceRecognition::profiledChanged,
                        &VoiceRecognition::playingChanged, &VoiceRecognition::revisionChanged})
        connections_ << connect(voices, signal, this, &VoiceSectionState::changed);
}

void VoiceSectionState::load() {
    samples_.clear();
    LibraryModel* library = peopleLibrary(library_);
    // The user's own contact has no samples here; its section is about the own voice, which
    // VoiceRecognition handles itself.
    if (!library || contactId_.isNull() || isSelf_) return;
    try {
        samples_ = library->database()->voiceSamples(contactId_, 5);
    } catch (const std::exception&) {
        samples_.clear();
    }
    // Only the newest sample with audio is prepared; older ones are not tried.
    VoiceRecognition* voices = recognition();
    if (const auto sample = offered(); sample && voices && voices->enabled()) voices->prepare(sample->meetingId);
}

// Goes through samples_ in order and checks the disk on each call. If the first sample's system
// track is gone and the second's exists, the second is offered; if that file disappears too, the
// next read moves on or offers nothing.
std::optional<storage::AppDatabase::VoiceSample> VoiceSectionState::offered() const {
    VoiceRecognition* voices = recognition();
    if (!voices) return std::nullopt;
    for (const auto& sample : samples_)
        if (QFileInfo::exists(voices->store().fileURL(sample.meetingId, audiocapture::TrackKind::system)))
            return sample;
    return std::nullopt;
}

std::optional<storage::VoiceProfile> VoiceSectionState::profile() const {
    VoiceRecognition* voices = recognition();
    LibraryModel* library = peopleLibrary(library_);
    // Checking the profiled ids first spares people without a profile a database read. A failed
    // read looks like no profile.
    if (!voices || !library || !voices->profiled().contains(contactId_)) return std::nullopt;
    try {
        return library->database()->voiceProfile(contactId_);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The own contact is tested first, so it gets "own" even when recognition is off or absent. The
// title, label, problem and action all branch on this value.
QString VoiceSectionState::variant() const {
    if (isSelf_) return QStringLiteral("own");
    VoiceRecognition* voices = recognition();
    if (!voices || !voices->enabled()) return QStringLiteral("off");
    return QStringLiteral("person");
}

QString VoiceSectionState::title() const {
    return variant() == QLatin1String("own") ? tr("Meine Stimme") : tr("Stimme");
}

QString VoiceSectionState::label() const {
    VoiceRecognition* voices = recognition();
    const QString kind = variant();
    if (kind == QLatin1String("own")) {
        // Learning comes before the stored count, so relearning shows as progress although an
        // older voice may still be stored. The count is tested for presence, not size: a stored 0
        // still reads "Hinterlegt, aus 0 Meeting(s)".
        if (voices && voices->learningOwnVoice()) return tr("Wird aus deinen letzten Online-Meetings gelernt …");
        if (voices && voices->ownVoiceMeetings()) return tr("Hinterlegt, aus %1 Meeting(s)").arg(*voices->ownVoiceMeetings());
        return tr("Nicht hinterlegt");
    }
    if (kind == QLatin1String("off")) return tr("Stimmen wiedererkennen ist aus");
    if (const auto stored = profile())
        return tr("Profil aus %1 Meeting(s), Zustimmung am %2").arg(stored->meetings).arg(abbreviatedDate(stored->consentAt));
    return tr("Kein Profil");
}

bool VoiceSectionState::labelOn() const {
    VoiceRecognition* voices = recognition();
    const QString kind = variant();
    if (kind == QLatin1String("own")) return voices && voices->ownVoiceMeetings().has_value();
    if (kind == QLatin1String("off")) return false;
    return profile().has_value();
}

QString VoiceSectionState::problem() const {
    VoiceRecognition* voices = recognition();
    return variant() == QLatin1String("own") && voices ? voices->ownVoiceProblem().value_or(QString()) : QString();
}

// Reports the own-voice switch; whether a voice has been learned is what labelOn tells, from the
// meeting count.
bool VoiceSectionState::ownStored() const {
    VoiceRecognition* voices = recognition();
    return voices && voices->ownVoiceEnabled();
}

// Compares speaker ids, so a sample of some other speaker does not show this section as playing.
bool VoiceSectionState::isPlaying() const {
    VoiceRecognition* voices = recognition();
    const auto sample = offered();
    return voices && sample && voices->playing() == sample->speakerId;
}

QString VoiceSectionState::playHelp() const {
    const auto sample = offered();
    return sample ? tr("Etwa sechs Sekunden aus dem Meeting vom %1").arg(abbreviatedDate(sample->startedAt)) : QString();
}

// An existing profile can be deleted even when no sample has audio left, so it is tested before
// the sample. An empty string means there is nothing to offer.
QString VoiceSectionState::profileAction() const {
    if (variant() != QLatin1String("person")) return {};
    if (profile()) return QStringLiteral("delete");
    VoiceRecognition* voices = recognition();
    const auto sample = offered();
    if (voices && sample && voices->canLearn(sample->meetingId, sample->speakerId)) return QStringLiteral("learn");
    return {};
}

QString VoiceSectionState::consentTitle() const {
    return tr("Hat %1 zugestimmt?").arg(personName_);
}

void VoiceSectionState::togglePlay() {
    VoiceRecognition* voices = recognition();
    const auto sample = offered();
    if (!voices || !sample) return;
    // Only this section's own sample is stopped; while another speaker's is playing, the call
    // starts this one.
    if (voices->playing() == sample->speakerId)
        voices->stop();
    else
        voices->play(sample->meetingId, sample->speakerId);
}

void VoiceSectionState::askConsent() {
    // Fixed when the question is put, so confirmLearn uses the sample the user was asked about
    // even if offered() has moved on to another.
    consentSample_ = offered();
}

void VoiceSectionState::confirmLearn() {
    VoiceRecognition* voices = recognition();
    if (voices && consentSample_) voices->learn(consentSample_->meetingId, consentSample_->speakerId, contactId_);
    // Clearing it makes each consent good for one learning: confirming again without a new
    // askConsent does nothing.
    consentSample_.reset();
}

void VoiceSectionState::deleteProfile() {
    if (VoiceRecognition* voices = recognition()) voices->deleteProfile(contactId_);
}

// Turns the switch off along with deleting the voice, so ownStored changes too; learnOwnVoice is
// the counterpart and turns it on before learning.
void VoiceSectionState::deleteOwnVoice() {
    VoiceRecognition* voices = recognition();
    if (!voices) return;
    voices->setOwnVoiceEnabled(false);
    voices->deleteOwnVoice();
}

void VoiceSectionState::learnOwnVoice() {
    VoiceRecognition* voices = recognition();
    if (!voices) return;
    voices->setOwnVoiceEnabled(true);
    voices->learnOwnVoice();
}

void VoiceSectionState::openSettings() {
    keltoui::ShellCommands::openSettingsArea(QStringLiteral("transcription"));
}

} // namespace app
