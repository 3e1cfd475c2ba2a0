#include "App/Sources/VoiceRecognition/VoiceRecognition.h"

#include "App/Sources/VoiceRecognition/PulseSamplePlayer.h"
#include "BatchTranscription/WAVExport.h"
#include "LocalTranscription/SerialWorker.h"
#include "Storage/Meetings/MeetingKind.h"
#include "Support/Error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcVoice, "veskara.voice", QtInfoMsg)

namespace app {

using audiocapture::TrackKind;
using localtranscription::LocalSpeechEngine;
using storage::VoicePrint::Match;

namespace {

const char* const enabledKey = "voiceProfilesEnabled";
const char* const ownVoiceKey = "ownVoiceEnabled";
// Speech a label needs before its print counts.
constexpr double minimumSeconds = 8.0;
// How far back own-voice learning looks, and how many meetings it merges.
constexpr int ownVoiceLookBack = 40;
constexpr int ownVoiceMeetingsToLearn = 3;
constexpr double longestSampleSeconds = 6.0;

QString german(const char* text) {
    return QCoreApplication::translate("VoiceRecognition", text);
}

// INI files keep flags as the texts "true" and "false"; anything else is the fallback.
bool readBool(const QSettings& settings, const char* key) {
    const QVariant value = settings.value(QLatin1String(key));
    if (!value.isValid()) return false;
    if (value.typeId() == QMetaType::Bool) return value.toBool();
    return value.toString() == QLatin1String("true");
}

QString upperText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const support::Error& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
    }
    return german("Unbekannter Fehler");
}

VoiceRecognition::Print toPrint(const std::vector<float>& values) {
    return VoiceRecognition::Print(values.begin(), values.end());
}

} // namespace

VoiceRecognition::VoiceRecognition(std::shared_ptr<storage::AppDatabase> database,
                                   audiocapture::RecordingStore store, Services services, QObject* parent)
    : QObject(parent), database_(std::move(database)), store_(std::move(store)),
      printer_(std::move(services.printer)), samplePlayer_(std::move(services.samplePlayer)),
      clock_(services.clock ? *services.clock : support::Clock::system()),
      defaults_(services.defaults ? std::move(services.defaults) : std::make_shared<QSettings>()) {
    if (!printer_)
        printer_ = [](const QString& file, std::vector<LocalSpeechEngine::Turn> turns, double minimum) {
            return LocalSpeechEngine::shared()->voicePrints(file, std::move(turns), minimum);
        };
    if (!samplePlayer_)
        samplePlayer_ = [](const QString& file) -> std::unique_ptr<VoiceSamplePlayer> {
            return std::make_unique<PulseSamplePlayer>(file);
        };
    enabled_ = readBool(*defaults_, enabledKey);
    ownVoiceEnabled_ = readBool(*defaults_, ownVoiceKey);
    reloadProfiles();
}

VoiceRecognition::~VoiceRecognition() {
    stop();
}

void VoiceRecognition::setEnabled(bool enabled) {
    const bool changed = enabled_ != enabled;
    enabled_ = enabled;
    if (persists_) defaults_->setValue(QLatin1String(enabledKey), enabled);
    if (changed) emit enabledChanged();
    if (enabled && !switchOffProblem_.isEmpty()) {
        switchOffProblem_.clear();
        emit switchOffProblemChanged();
    }
}

void VoiceRecognition::setOwnVoiceEnabled(bool enabled) {
    const bool changed = ownVoiceEnabled_ != enabled;
    ownVoiceEnabled_ = enabled;
    if (persists_) defaults_->setValue(QLatin1String(ownVoiceKey), enabled);
    if (changed) emit ownVoiceEnabledChanged();
}

QVariant VoiceRecognition::ownVoiceMeetingsValue() const {
    return ownVoiceMeetings_ ? QVariant::fromValue(*ownVoiceMeetings_) : QVariant();
}

QString VoiceRecognition::playingText() const {
    return playing_ ? playing_->toString(QUuid::WithoutBraces) : QString();
}

std::optional<VoiceRecognition::State> VoiceRecognition::state(const QUuid& meetingId) const {
    const auto found = states_.constFind(meetingId);
    if (found == states_.constEnd()) return std::nullopt;
    return *found;
}

std::optional<Match> VoiceRecognition::matchFor(const QUuid& meetingId, const QUuid& speakerId) const {
    const auto meeting = matches_.constFind(meetingId);
    if (meeting == matches_.constEnd()) return std::nullopt;
    const auto found = meeting->constFind(speakerId);
    if (found == meeting->constEnd()) return std::nullopt;
    return *found;
}

VoiceRecognition::Label VoiceRecognition::label(storage::VoicePrint::Confidence confidence) {
    switch (confidence) {
    case storage::VoicePrint::Confidence::unsure:
        return {german("Unsicher"), QStringLiteral("questionmark.circle")};
    case storage::VoicePrint::Confidence::likely:
        return {german("Wahrscheinlich"), QStringLiteral("checkmark.circle")};
    case storage::VoicePrint::Confidence::sure:
        break;
    }
    return {german("Sicher"), QStringLiteral("checkmark.seal.fill")};
}

QString VoiceRecognition::stateKind(const QString& meetingId) const {
    const std::optional<State> found = state(QUuid::fromString(meetingId));
    if (!found) return {};
    switch (found->kind) {
    case State::Kind::failed:
        return QStringLiteral("failed");
    case State::Kind::running:
        return QStringLiteral("running");
    case State::Kind::done:
        return QStringLiteral("done");
    case State::Kind::unavailable:
        break;
    }
    return QStringLiteral("unavailable");
}

QString VoiceRecognition::stateText(const QString& meetingId) const {
    const std::optional<State> found = state(QUuid::fromString(meetingId));
    return found ? found->message : QString();
}

QVariantMap VoiceRecognition::suggestion(const QString& meetingId, const QString& speakerId) const {
    const std::optional<Match> found = matchFor(QUuid::fromString(meetingId), QUuid::fromString(speakerId));
    if (!found) return {};
    const Label words = label(found->confidence());
    return {{QStringLiteral("contactId"), found->contactId.toString(QUuid::WithoutBraces)},
            {QStringLiteral("similarity"), found->similarity},
            {QStringLiteral("text"), words.text},
            {QStringLiteral("symbol"), words.symbol}};
}

void VoiceRecognition::changed(void (VoiceRecognition::*signal)(const QUuid&), const QUuid& meetingId) {
    ++revision_;
    emit(this->*signal)(meetingId);
    emit revisionChanged();
}

std::optional<storage::Contact> VoiceRecognition::selfContact() {
    try {
        return database_->selfContact();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// ---- voice profiles ----

void VoiceRecognition::reloadProfiles() {
    QList<storage::VoiceProfile> profiles;
    try {
        profiles = database_->voiceProfiles();
    } catch (const std::exception&) {
    }
    std::optional<QUuid> self;
    if (const std::optional<storage::Contact> contact = selfContact()) self = contact->id;

    int count = 0;
    QSet<QUuid> profiled;
    std::optional<qint64> own;
    for (const storage::VoiceProfile& profile : std::as_const(profiles)) {
        if (!self || profile.contactId != *self) ++count;
        profiled.insert(profile.contactId);
        if (self && !own && profile.contactId == *self) own = profile.meetings;
    }
    if (profileCount_ != count) {
        profileCount_ = count;
        emit profileCountChanged();
    }
    if (profiled_ != profiled) {
        profiled_ = std::move(profiled);
        emit profiledChanged();
    }
    if (ownVoiceMeetings_ != own) {
        ownVoiceMeetings_ = own;
        emit ownVoiceMeetingsChanged();
    }
}

void VoiceRecognition::setOwnVoiceProblem(std::optional<QString> problem) {
    if (ownVoiceProblem_ == problem) return;
    ownVoiceProblem_ = std::move(problem);
    emit ownVoiceProblemChanged();
}

void VoiceRecognition::setLearningOwnVoice(bool learning) {
    if (learningOwnVoice_ == learning) return;
    learningOwnVoice_ = learning;
    emit learningOwnVoiceChanged();
}

void VoiceRecognition::learnOwnVoice() {
    if (!ownVoiceEnabled_ || learningOwnVoice_) return;
    const std::optional<storage::Contact> self = selfContact();
    if (!self) return;
    setLearningOwnVoice(true);
    setOwnVoiceProblem(std::nullopt);

    QList<storage::Meeting> meetings;
    try {
        for (const storage::MeetingListItem& item : database_->meetingList())
            meetings.append(item.meeting);
    } catch (const std::exception&) {
    }
    std::stable_sort(
        meetings.begin(), meetings.end(),
        [](const storage::Meeting& a, const storage::Meeting& b) { return a.startedAt > b.startedAt; });
    // Only the microphone of an online meeting (or one of unknown kind) is the user alone.
    QList<QUuid> kept;
    for (qsizetype i = 0; i < std::min<qsizetype>(meetings.size(), ownVoiceLookBack); ++i) {
        std::optional<storage::MeetingKind> kind;
        try {
            kind = database_->meetingKind(meetings[i].id);
        } catch (const std::exception&) {
        }
        if (!kind || storage::micIsSelf(*kind)) kept.append(meetings[i].id);
    }

    struct Run {
        QUuid self;
        QList<QUuid> meetings;
        qsizetype next = 0;
        int learned = 0;
    };
    auto run = std::make_shared<Run>(Run{self->id, kept});
    auto step = std::make_shared<std::function<void()>>();
    // The step holds itself only weakly; each pending continuation holds it strongly.
    std::weak_ptr<std::function<void()>> weakStep = step;
    *step = [this, run, weakStep] {
        if (run->learned >= ownVoiceMeetingsToLearn || run->next >= run->meetings.size()) {
            if (run->learned == 0)
                setOwnVoiceProblem(german(
                    "Kein Online-Meeting mit Audio gefunden. Nach dem nächsten Online-Meeting geht es."));
            reloadProfiles();
            setLearningOwnVoice(false);
            return;
        }
        const QUuid meetingId = run->meetings[run->next++];
        auto again = weakStep.lock();
        trackPrints(meetingId, TrackKind::mic, true)
            .then(this, [this, run, again](QFuture<LabelPrints> future) {
                try {
                    const LabelPrints prints = future.result();
                    const auto me = prints.find(QStringLiteral("me"));
                    if (me != prints.end()) {
                        ++run->learned;
                        const QDateTime now = clock_.now();
                        try {
                            database_->learnVoice(run->self, toPrint(me->second), now, now);
                        } catch (const std::exception&) {
                        }
                    }
                } catch (...) {
                    // A meeting whose audio cannot be turned into a print is skipped.
                }
                (*again)();
            });
    };
    (*step)();
}

void VoiceRecognition::deleteOwnVoice() {
    const std::optional<storage::Contact> self = selfContact();
    if (!self) return;
    try {
        database_->deleteVoiceProfile(self->id);
    } catch (const std::exception&) {
    }
    reloadProfiles();
}

bool VoiceRecognition::canLearn(const QUuid& meetingId, const QUuid& speakerId) const {
    const auto meeting = prints_.constFind(meetingId);
    return meeting != prints_.constEnd() && meeting->contains(speakerId);
}

void VoiceRecognition::learn(const QUuid& meetingId, const QUuid& speakerId, const QUuid& contactId) {
    if (!enabled_ || !canLearn(meetingId, speakerId)) return;
    const QDateTime now = clock_.now();
    try {
        database_->learnVoice(contactId, prints_[meetingId][speakerId], now, now);
    } catch (const std::exception&) {
    }
    reloadProfiles();
}

void VoiceRecognition::deleteProfile(const QUuid& contactId) {
    try {
        database_->deleteVoiceProfile(contactId);
    } catch (const std::exception&) {
    }
    reloadProfiles();
    const QList<QUuid> prepared = prints_.keys();
    for (const QUuid& meetingId : prepared)
        match(meetingId);
}

void VoiceRecognition::switchOff() {
    std::optional<QUuid> self;
    if (const std::optional<storage::Contact> contact = selfContact()) self = contact->id;
    QList<storage::VoiceProfile> profiles;
    bool unread = false;
    try {
        profiles = database_->voiceProfiles();
    } catch (const std::exception&) {
        unread = true;
    }
    int left = 0;
    for (const storage::VoiceProfile& profile : std::as_const(profiles)) {
        if (self && profile.contactId == *self) continue;
        try {
            database_->deleteVoiceProfile(profile.contactId);
        } catch (const std::exception&) {
            ++left;
        }
    }
    // Biometric data that stays behind must not look deleted.
    const QString problem =
        unread ? QCoreApplication::translate("VoiceRecognition",
                                             "Die Stimmprofile konnten nicht gelöscht werden. Sie sind noch auf "
                                             "diesem Computer.")
        : left > 0 ? QCoreApplication::translate("VoiceRecognition",
                                                 "%1 Stimmprofile konnten nicht gelöscht werden. Sie sind noch auf "
                                                 "diesem Computer.")
                         .arg(left)
                   : QString();
    if (problem != switchOffProblem_) {
        switchOffProblem_ = problem;
        emit switchOffProblemChanged();
    }
    const QList<QUuid> meetings = QSet<QUuid>(states_.keyBegin(), states_.keyEnd())
                                      .unite(QSet<QUuid>(prints_.keyBegin(), prints_.keyEnd()))
                                      .unite(QSet<QUuid>(matches_.keyBegin(), matches_.keyEnd()))
                                      .values();
    for (const QUuid& meetingId : meetings)
        forgetMeeting(meetingId);
    setEnabled(false);
    reloadProfiles();
}

// ---- meetings ----

void VoiceRecognition::setState(const QUuid& meetingId, std::optional<State> state) {
    if (this->state(meetingId) == state) return;
    if (state)
        states_.insert(meetingId, *state);
    else
        states_.remove(meetingId);
    changed(&VoiceRecognition::statesChanged, meetingId);
}

void VoiceRecognition::forgetMeeting(const QUuid& meetingId) {
    ++generations_[meetingId];
    preparedSpeakers_.remove(meetingId);
    if (prints_.remove(meetingId)) changed(&VoiceRecognition::printsChanged, meetingId);
    if (matches_.remove(meetingId)) changed(&VoiceRecognition::matchesChanged, meetingId);
    setState(meetingId, std::nullopt);
}

QFuture<VoiceRecognition::LabelPrints> VoiceRecognition::trackPrints(const QUuid& meetingId, TrackKind kind,
                                                                     bool asOne) {
    const QString caf = store_.fileURL(meetingId, kind);
    if (!QFileInfo::exists(caf) || store_.parts(meetingId).size() >= 2)
        return QtFuture::makeReadyFuture(LabelPrints{});
    QList<storage::AppDatabase::SpeakerSpan> spans;
    try {
        spans = database_->speakerTurns(meetingId, audiocapture::toString(kind));
    } catch (const std::exception&) {
    }
    if (spans.isEmpty()) return QtFuture::makeReadyFuture(LabelPrints{});
    std::vector<LocalSpeechEngine::Turn> turns;
    turns.reserve(spans.size());
    for (const storage::AppDatabase::SpeakerSpan& span : std::as_const(spans))
        turns.push_back({asOne ? QStringLiteral("me") : upperText(span.speakerId),
                         static_cast<double>(span.startMs) / 1000.0,
                         static_cast<double>(span.endMs) / 1000.0});
    // The conversion and the wait for the engine run off the main thread; the WAV file is a fresh
    // private temporary file, removed when the work ends however it ends.
    return localtranscription::onOwnThread<LabelPrints>(
        [printer = printer_, caf, turns = std::move(turns)]() mutable {
            const batchtranscription::TemporaryWAV wav = batchtranscription::WAVExport::exportTemporary(caf);
            return printer(wav.path(), std::move(turns), minimumSeconds).result();
        });
}

void VoiceRecognition::prepare(const QUuid& meetingId) {
    if (!enabled_ || states_.contains(meetingId)) return;
    QList<storage::AppDatabase::SpeakerSpan> spans;
    bool usable =
        QFileInfo::exists(store_.fileURL(meetingId, TrackKind::system)) && store_.parts(meetingId).size() < 2;
    if (usable) {
        try {
            spans = database_->speakerTurns(meetingId, audiocapture::toString(TrackKind::system));
        } catch (const std::exception&) {
        }
        usable = !spans.isEmpty();
    }
    QSet<QUuid> speakers;
    for (const storage::AppDatabase::SpeakerSpan& span : std::as_const(spans))
        speakers.insert(span.speakerId);
    preparedSpeakers_.insert(meetingId, speakers);
    if (!usable) {
        setState(meetingId, State::unavailable());
        return;
    }
    setState(meetingId, State::running());
    const quint64 generation = generations_.value(meetingId);
    trackPrints(meetingId, TrackKind::system, false)
        .then(this, [this, meetingId, generation](QFuture<LabelPrints> future) {
            // Prints of speakers a separation has replaced meanwhile are not kept.
            if (generations_.value(meetingId) != generation) return;
            LabelPrints labelled;
            try {
                labelled = future.result();
            } catch (...) {
                setState(meetingId, State::failed(describe(std::current_exception())));
                return;
            }
            QHash<QUuid, Print> prints;
            for (const auto& [label, print] : labelled) {
                const QUuid speakerId = QUuid::fromString(label);
                if (!speakerId.isNull()) prints.insert(speakerId, toPrint(print));
            }
            prints_.insert(meetingId, prints);
            changed(&VoiceRecognition::printsChanged, meetingId);
            match(meetingId);
            setState(meetingId, State::done());
        });
}

void VoiceRecognition::match(const QUuid& meetingId) {
    const auto prepared = prints_.constFind(meetingId);
    if (prepared == prints_.constEnd()) return;
    QList<storage::VoiceProfile> profiles;
    try {
        profiles = database_->voiceProfiles();
    } catch (const std::exception&) {
    }
    QList<storage::AppDatabase::SpeakerSummary> speakers;
    try {
        speakers = database_->speakers(meetingId);
    } catch (const std::exception&) {
    }
    QList<std::pair<QUuid, Match>> candidates;
    QHash<QUuid, int> perContact;
    for (const storage::AppDatabase::SpeakerSummary& summary : std::as_const(speakers)) {
        if (summary.contact || summary.speaker.isUnknown) continue;
        if (summary.speaker.trackKind != audiocapture::toString(TrackKind::system)) continue;
        const auto print = prepared->constFind(summary.speaker.id);
        if (print == prepared->constEnd()) continue;
        if (const std::optional<Match> found =
                storage::VoicePrint::best(*print, profiles, storage::VoicePrint::floor)) {
            candidates.append({summary.speaker.id, *found});
            ++perContact[found->contactId];
        }
    }
    // A voice that fits two speakers of the same meeting is no evidence for either.
    QHash<QUuid, Match> result;
    for (const auto& [speakerId, found] : std::as_const(candidates))
        if (perContact.value(found.contactId) == 1) result.insert(speakerId, found);
    const auto old = matches_.constFind(meetingId);
    if (old != matches_.constEnd() && *old == result) return;
    matches_.insert(meetingId, result);
    changed(&VoiceRecognition::matchesChanged, meetingId);
}

void VoiceRecognition::afterSeparation(const QUuid& meetingId, std::function<void()> done) {
    // A separation gives the meeting-app track new speakers: prints of the old ones must not stand
    // for them. A meeting that was being looked at is prepared again for its new speakers.
    if (preparedSpeakers_.contains(meetingId)) {
        QSet<QUuid> now;
        try {
            for (const auto& span :
                 database_->speakerTurns(meetingId, audiocapture::toString(TrackKind::system)))
                now.insert(span.speakerId);
        } catch (const std::exception&) {
        }
        if (now != preparedSpeakers_.value(meetingId)) {
            forgetMeeting(meetingId);
            prepare(meetingId);
        }
    }

    if (!ownVoiceEnabled_) return done();
    const std::optional<storage::Contact> self = selfContact();
    if (!self) return done();
    std::optional<storage::VoiceProfile> profile;
    try {
        profile = database_->voiceProfile(self->id);
    } catch (const std::exception&) {
    }
    if (!profile) return done();
    std::optional<storage::MeetingKind> kind;
    try {
        kind = database_->meetingKind(meetingId);
    } catch (const std::exception&) {
    }

    if (!kind || storage::micIsSelf(*kind)) {
        trackPrints(meetingId, TrackKind::mic, true)
            .then(this, [this, selfId = self->id, consentAt = profile->consentAt,
                         done = std::move(done)](QFuture<LabelPrints> future) {
                try {
                    const LabelPrints prints = future.result();
                    const auto me = prints.find(QStringLiteral("me"));
                    if (me != prints.end()) {
                        try {
                            database_->learnVoice(selfId, toPrint(me->second), consentAt, clock_.now());
                        } catch (const std::exception&) {
                        }
                        reloadProfiles();
                    }
                } catch (...) {
                }
                done();
            });
        return;
    }

    // Several people share the microphone: find the user among its voices.
    QList<storage::Speaker> room;
    try {
        for (const storage::AppDatabase::SpeakerSummary& summary : database_->speakers(meetingId))
            if (summary.speaker.trackKind == audiocapture::toString(TrackKind::mic))
                room.append(summary.speaker);
    } catch (const std::exception&) {
    }
    for (const storage::Speaker& speaker : std::as_const(room))
        if (speaker.contactId == self->id) return done();
    trackPrints(meetingId, TrackKind::mic, false)
        .then(this, [this, room, selfId = self->id, vector = profile->vector(),
                     done = std::move(done)](QFuture<LabelPrints> future) {
            try {
                const LabelPrints prints = future.result();
                QList<std::pair<QUuid, float>> candidates;
                for (const storage::Speaker& speaker : room) {
                    if (speaker.contactId) continue;
                    const auto print = prints.find(upperText(speaker.id));
                    if (print == prints.end()) continue;
                    candidates.append(
                        {speaker.id, storage::VoicePrint::cosine(toPrint(print->second), vector)});
                }
                std::stable_sort(candidates.begin(), candidates.end(),
                                 [](const auto& a, const auto& b) { return a.second > b.second; });
                if (!candidates.isEmpty() && candidates[0].second >= storage::VoicePrint::threshold) {
                    bool clear = candidates.size() == 1;
                    if (!clear) {
                        // Rounded to single precision before it is compared, as the store does.
                        const float lead = candidates[0].second - candidates[1].second;
                        clear = lead >= storage::VoicePrint::margin;
                    }
                    if (clear) {
                        try {
                            database_->assignSpeaker(candidates[0].first, selfId);
                        } catch (const std::exception&) {
                        }
                    }
                }
            } catch (...) {
            }
            done();
        });
}

void VoiceRecognition::assigned(const QUuid& meetingId, const QUuid& speakerId,
                                const std::optional<QUuid>& contactId) {
    if (enabled_ && contactId) {
        std::optional<storage::VoiceProfile> profile;
        try {
            profile = database_->voiceProfile(*contactId);
        } catch (const std::exception&) {
        }
        if (profile && canLearn(meetingId, speakerId)) {
            try {
                database_->learnVoice(*contactId, prints_[meetingId][speakerId], profile->consentAt,
                                      clock_.now());
            } catch (const std::exception&) {
            }
            reloadProfiles();
        }
    }
    match(meetingId);
}

// ---- samples ----

void VoiceRecognition::setPlaying(std::optional<QUuid> speakerId) {
    if (playing_ == speakerId) return;
    playing_ = speakerId;
    emit playingChanged();
}

void VoiceRecognition::play(const QUuid& meetingId, const QUuid& speakerId) {
    stop();
    const QString file = store_.fileURL(meetingId, TrackKind::system);
    QList<storage::AppDatabase::SpeakerSpan> spans;
    try {
        spans = database_->speakerTurns(meetingId, audiocapture::toString(TrackKind::system));
    } catch (const std::exception&) {
    }
    std::optional<storage::AppDatabase::SpeakerSpan> longest;
    for (const storage::AppDatabase::SpeakerSpan& span : std::as_const(spans)) {
        if (span.speakerId != speakerId) continue;
        // Equally long turns: the earliest wins.
        if (!longest || span.endMs - span.startMs > longest->endMs - longest->startMs) longest = span;
    }
    if (!longest) return;
    std::unique_ptr<VoiceSamplePlayer> player;
    try {
        player = samplePlayer_(file);
    } catch (const std::exception& error) {
        qCDebug(lcVoice, "sample not playable: %s", error.what());
        return;
    }
    if (!player) return;
    player->play(static_cast<double>(longest->startMs) / 1000.0);
    player_ = std::move(player);
    setPlaying(speakerId);
    const double seconds =
        std::min(static_cast<double>(longest->endMs - longest->startMs) / 1000.0, longestSampleSeconds);
    stopTask_ =
        clock_.schedule(std::chrono::milliseconds(std::llround(seconds * 1000.0)), this, [this] { stop(); });
}

void VoiceRecognition::stop() {
    if (stopTask_) stopTask_->cancel();
    if (player_) {
        player_->stop();
        player_.reset();
    }
    setPlaying(std::nullopt);
}

} // namespace app
