/*
 * Stands in for the two services the speaker views talk to: queries are answered from public
 * fields that a test sets, and commands are written as short text lines into a log. Both fakes can
 * be given the same log, which puts calls to either service into one sequence. FakeVoices also
 * emits its change signal from playback and from the invokable setters; writing a field directly
 * emits nothing, so a view already showing the old value is not told.
 */
#pragma once

#include "App/Sources/SpeakerAssignment/SpeakerServices.h"
#include "storage/LibraryFixtures.h"

#include <QStringList>
#include <set>

// Voice recognition and separation as scripted stand-ins that write every call into one shared
// log, so a test sees the order in which a view tells the services.
namespace testsupport {

// The fakes keep a reference to the log, so it must outlive them.
class CallLog {
public:
    QStringList calls;
    void add(const QString& call) { calls << call; }
};

class FakeVoices : public speakerassignment::VoicePort {
    Q_OBJECT
public:
    explicit FakeVoices(CallLog& log) : log_(log) {}

    bool on = true;
    // One answer for whichever meeting is asked about, as with the tables below: the queries
    // ignore the meeting id.
    std::optional<State> meetingState;
    Prints printTable;
    Matches matchTable;
    QSet<QUuid> profiledIds;
    std::optional<QUuid> playingId;

    bool enabled() const override { return on; }
    std::optional<State> state(const QUuid&) const override { return meetingState; }
    Prints prints(const QUuid&) const override { return printTable; }
    Matches matches(const QUuid&) const override { return matchTable; }
    QSet<QUuid> profiled() const override { return profiledIds; }
    std::optional<QUuid> playing() const override { return playingId; }
    void prepare(const QUuid& meetingId) override {
        log_.add(QStringLiteral("prepare ") + short_(meetingId));
    }
    // The meeting is left out of the line. Speaker 10 given to contact 4 reads "assigned #10 #4";
    // with the contact taken away it reads "assigned #10 -".
    void assigned(const QUuid&, const QUuid& speakerId, const std::optional<QUuid>& contactId) override {
        log_.add(QStringLiteral("assigned ") + short_(speakerId) + u' ' +
                 (contactId ? short_(*contactId) : QStringLiteral("-")));
    }
    void learn(const QUuid&, const QUuid& speakerId, const QUuid& contactId) override {
        log_.add(QStringLiteral("learn ") + short_(speakerId) + u' ' + short_(contactId));
    }
    void play(const QUuid&, const QUuid& speakerId) override {
        log_.add(QStringLiteral("play ") + short_(speakerId));
        // Set before the signal, so a view that asks playing() in its handler already gets the new
        // speaker. A second play() simply replaces the first.
        playingId = speakerId;
        emit changed();
    }
    // The call is logged even when nothing plays, but the signal is sent only if playback really
    // ended.
    void stop() override {
        log_.add(QStringLiteral("stop"));
        if (playingId) {
            playingId.reset();
            emit changed();
        }
    }
    // The callback is neither kept nor called, so work that a view hands over here does not run;
    // only the request can be checked.
    void afterSeparation(const QUuid& meetingId, std::function<void()>) override {
        log_.add(QStringLiteral("afterSeparation ") + short_(meetingId));
    }
    // The fixture ids are small numbers in the first field: "#12" reads better than a UUID.
    static QString short_(const QUuid& id) { return u'#' + QString::number(id.data1); }

    // For views under test: a match of speaker #n to contact #m, a print of speaker #n.
    Q_INVOKABLE void setMatch(int speaker, int contact, double similarity) {
        // Appends, so calling it twice for one speaker leaves two entries. The similarity is
        // narrowed to float, so a value such as 0.9 does not compare equal to the double passed
        // in.
        matchTable.append({fixtures::id(speaker), {fixtures::id(contact), float(similarity)}});
        emit changed();
    }
    // Matches and prints stay in their tables, so a view has to look at enabled() to hide them.
    Q_INVOKABLE void switchOff() {
        on = false;
        emit changed();
    }
    Q_INVOKABLE void setPrint(int speaker) {
        // Every speaker gets the same print, enough to show that one exists but not to tell
        // speakers apart.
        printTable.insert(fixtures::id(speaker), {1.0f, 0.0f});
        emit changed();
    }

private:
    CallLog& log_;
};

class FakeSeparation : public speakerassignment::SeparationPort {
    Q_OBJECT
public:
    explicit FakeSeparation(CallLog& log) : log_(log) {}

    // Set by the test alone: run() and runRoom() log the request without changing it.
    bool running = false;
    // The providers for which hasKey() says yes; a test removes one to show a view without that
    // key.
    std::set<speakerassignment::BatchProvider> keys{speakerassignment::BatchProvider::local,
                                                    speakerassignment::BatchProvider::soniox};
    speakerassignment::BatchProvider configured = speakerassignment::BatchProvider::soniox;

    bool isRunning(const QUuid&) const override { return running; }
    void run(const QUuid& meetingId, speakerassignment::BatchProvider provider,
             const std::optional<speakerassignment::BatchOptions::SpeakerHint>& speakers,
             bool euOnly) override {
        // Stays "none" when no hint is given; a hint of exactly 2 speakers becomes "exactly 2",
        // any other kind "atLeast 2".
        QString hint = QStringLiteral("none");
        if (speakers)
            hint = (speakers->kind == speakerassignment::BatchOptions::SpeakerHint::Kind::exactly
                        ? QStringLiteral("exactly ")
                        : QStringLiteral("atLeast ")) +
                   QString::number(speakers->count);
        // For meeting 1 with that hint and euOnly set, the line is "run #1", the provider's name,
        // then "exactly 2 eu=1".
        log_.add(QStringLiteral("run %1 %2 %3 eu=%4")
                     .arg(FakeVoices::short_(meetingId), batchtranscription::toString(provider), hint,
                          euOnly ? u"1" : u"0"));
    }
    void runRoom(const QUuid& meetingId, speakerassignment::BatchProvider provider) override {
        log_.add(QStringLiteral("runRoom %1 %2")
                     .arg(FakeVoices::short_(meetingId), batchtranscription::toString(provider)));
    }
    bool hasKey(speakerassignment::BatchProvider provider) const override { return keys.count(provider) > 0; }
    speakerassignment::BatchProvider batchProvider() const override { return configured; }

private:
    CallLog& log_;
};

} // namespace testsupport
