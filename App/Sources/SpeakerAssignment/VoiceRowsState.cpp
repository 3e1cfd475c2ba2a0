/*
 * Turns the voice matches of one meeting into rows and carries out what the user picks from them.
 * update() stores the meeting and its speakers, and refresh() rebuilds both row models and the
 * list of current suggestions, also whenever the voice port reports a change. Adopting takes its
 * pairs from that list, writes them to the database and then tells voice recognition, the summary
 * and the mirror. Remembering a voice is a separate path in two steps: a speaker is held as the
 * open question, and only confirming it passes the voice on to be learned.
 */
#include "VoiceRowsState.h"
#include "SpeakerAssignmentText.h"

#include <QCoreApplication>

namespace speakerassignment {

namespace {
QString tone(Confidence confidence) {
    switch (confidence) {
    case Confidence::sure:
        return QStringLiteral("sure");
    case Confidence::likely:
        return QStringLiteral("likely");
    case Confidence::unsure:
        break;
    }
    return QStringLiteral("unsure");
}
} // namespace

// Both models are replaced as a whole on each refresh. The role names here must match the keys of
// the maps built in refresh().
VoiceRowsState::VoiceRowsState(QObject* parent)
    : QObject(parent),
      suggestions_({QStringLiteral("speakerId"), QStringLiteral("text"), QStringLiteral("confidence"),
                    QStringLiteral("symbol"), QStringLiteral("tone"), QStringLiteral("adoptable")},
                   keltoui::RowsModel::Changes::reset),
      remember_({QStringLiteral("speakerId"), QStringLiteral("title")}, keltoui::RowsModel::Changes::reset) {}

void VoiceRowsState::update(const QUuid& meetingId,
                            const QList<storage::AppDatabase::SpeakerSummary>& speakers) {
    meetingId_ = meetingId;
    speakers_ = speakers;
    refresh();
}

// No installed port counts as switched off.
bool VoiceRowsState::shown() const {
    const auto* voices = SpeakerServices::installed().voices;
    return voices && voices->enabled();
}

// shown() comes first because it also rules out a null port. A meeting without a state compares
// unequal to running and gives false.
bool VoiceRowsState::comparing() const {
    const auto* voices = SpeakerServices::installed().voices;
    return shown() && voices->state(meetingId_) == VoicePort::State::running;
}

void VoiceRowsState::refresh() {
    const auto& services = SpeakerServices::installed();
    // Connects only when the port differs from the watched one; connecting on each refresh would
    // make one change run this method several times. The old port is disconnected so that it can't
    // trigger further refreshes.
    if (services.voices != watched_) {
        if (watched_) disconnect(watched_, nullptr, this, nullptr);
        watched_ = services.voices;
        if (watched_) connect(watched_, &VoicePort::changed, this, &VoiceRowsState::refresh);
    }
    current_.clear();
    QList<QVariantMap> rows;
    QList<QVariantMap> remember;
    if (shown() && services.database) {
        QList<storage::Contact> contacts;
        // After a failed read no match finds its person, so no suggestion rows appear. The
        // remember rows take the person from the speaker list and don't depend on this read.
        try {
            contacts = services.database->allContacts();
        } catch (...) {
        }
        const auto findSpeaker = [&](const QUuid& id) -> const storage::AppDatabase::SpeakerSummary* {
            for (const auto& s : speakers_)
                if (s.speaker.id == id) return &s;
            return nullptr;
        };
        for (const auto& [speakerId, match] : services.voices->matches(meetingId_)) {
            const auto* speaker = findSpeaker(speakerId);
            const auto contact =
                std::find_if(contacts.begin(), contacts.end(),
                             [&](const storage::Contact& c) { return c.id == match.contactId; });
            // A match can name a speaker who is not in the list last handed over, or a person who
            // is not among the contacts; neither can be shown or adopted.
            if (!speaker || contact == contacts.end()) continue;
            const Confidence confidence = match.confidence();
            current_.append({*speaker, *contact, confidence});
            const ConfidenceLabel label = confidenceLabel(confidence);
            rows.append({{QStringLiteral("speakerId"), speakerId.toString(QUuid::WithoutBraces)},
                         {QStringLiteral("text"), say("%1 ist %2").arg(speaker->displayName, contact->name)},
                         {QStringLiteral("confidence"), label.text},
                         {QStringLiteral("symbol"), label.symbol},
                         {QStringLiteral("tone"), tone(confidence)},
                         {QStringLiteral("adoptable"), confidence != Confidence::sure}});
        }
        const auto prints = services.voices->prints(meetingId_);
        const auto profiled = services.voices->profiled();
        for (const auto& s : speakers_) {
            // Offers only assigned speakers of the system track, never the user's own contact. The
            // next check also drops people who already have a profile and speakers without a
            // print, as there would be nothing to store.
            if (!s.contact || s.contact->isSelf || s.speaker.trackKind != u"system") continue;
            if (profiled.contains(s.contact->id) || !prints.contains(s.speaker.id)) continue;
            remember.append({{QStringLiteral("speakerId"), s.speaker.id.toString(QUuid::WithoutBraces)},
                             {QStringLiteral("title"),
                              say("Stimme von %1 für künftige Meetings merken …").arg(s.contact->name)}});
        }
    }
    suggestions_.setRows(rows);
    remember_.setRows(remember);
    emit changed();
}

// With three current suggestions of which two are sure, the title ends in "(2)"; with one sure it
// has no number.
QString VoiceRowsState::adoptSureTitle() const {
    const auto sure = std::count_if(current_.begin(), current_.end(),
                                    [](const Suggestion& s) { return s.confidence == Confidence::sure; });
    if (sure == 0) return {};
    if (sure == 1) return say("Sichere übernehmen");
    return say("Alle sicheren übernehmen (%1)").arg(sure);
}

QString VoiceRowsState::confirmTitle() const {
    if (!confirming_ || !confirming_->contact) return {};
    return say("Hat %1 zugestimmt?").arg(confirming_->contact->name);
}

void VoiceRowsState::adopt(const QString& speakerId) {
    const QUuid id = QUuid::fromString(speakerId);
    // apply() gets its own copy and the loop ends at once, because a change reported during
    // apply() runs refresh(), which clears the list being walked here. An unknown id does nothing.
    for (const auto& s : current_)
        if (s.speaker.speaker.id == id) return apply({s});
}

void VoiceRowsState::adoptAllSure() {
    QList<Suggestion> sure;
    for (const auto& s : current_)
        if (s.confidence == Confidence::sure) sure.append(s);
    if (!sure.isEmpty()) apply(sure);
}

// Database and port are used without a check: the pairs come from the current suggestions, which
// refresh() fills only when both are present.
void VoiceRowsState::apply(const QList<Suggestion>& pairs) {
    const auto& services = SpeakerServices::installed();
    const QUuid meetingId = meetingId_;
    for (const auto& pair : pairs) {
        try {
            services.database->assignSpeaker(pair.speaker.speaker.id, pair.contact.id);
        } catch (...) {
            // Skipped; the other suggestions still go in.
        }
        services.voices->assigned(meetingId, pair.speaker.speaker.id, pair.contact.id);
    }
    // Runs once after the whole batch, so adopting five speakers marks the summary and schedules
    // the mirror a single time.
    if (services.speakersChanged) services.speakersChanged(meetingId);
    if (services.scheduleMirror) services.scheduleMirror(meetingId, std::chrono::seconds(2));
}

void VoiceRowsState::askToRemember(const QString& speakerId) {
    const QUuid id = QUuid::fromString(speakerId);
    for (const auto& s : speakers_)
        if (s.speaker.id == id) return setConfirming(s);
}

void VoiceRowsState::confirmRemember() {
    // Copied first, since closing the question on the next line empties the member.
    const auto speaker = confirming_;
    setConfirming(std::nullopt);
    auto* voices = SpeakerServices::installed().voices;
    if (speaker && speaker->contact && voices)
        voices->learn(meetingId_, speaker->speaker.id, speaker->contact->id);
}

void VoiceRowsState::cancelRemember() {
    setConfirming(std::nullopt);
}

void VoiceRowsState::setConfirming(std::optional<storage::AppDatabase::SpeakerSummary> speaker) {
    // Setting the same value again emits nothing, so cancelling when no question is open stays
    // silent.
    if (speaker == confirming_) return;
    confirming_ = std::move(speaker);
    emit confirmingChanged();
}

} // namespace speakerassignment
