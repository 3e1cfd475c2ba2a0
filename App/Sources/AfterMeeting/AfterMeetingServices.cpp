/*
 * Resolves the database, mirror writer and clock at the moment of each call: a piece set on this
 * object wins, otherwise the one installed for the stored meeting page is used. The views reach a
 * single instance through shared(), and setSummaries() swaps the runner together with its signal
 * connections.
 */
#include "App/Sources/AfterMeeting/AfterMeetingServices.h"

#include "App/Sources/Summaries/Summaries.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "App/Sources/MeetingPage/MeetingPageServices.h"

namespace app {

AfterMeetingServices& AfterMeetingServices::shared() {
    static AfterMeetingServices services;
    return services;
}

void AfterMeetingServices::setSummaries(Summaries* runner) {
    if (summaries) disconnect(summaries, nullptr, this, nullptr);
    // The sender here is the settings object, not the runner, so the disconnect above does not
    // cover it and a replaced runner's settings would go on raising keysChanged.
    if (keys_) disconnect(keys_);
    summaries = runner;
    if (!runner) return;
    connect(runner, &Summaries::stateChanged, this, &AfterMeetingServices::changed);
    // A key stored in the settings lets an open page write its summary at once.
    keys_ = connect(&runner->settings(), &TranscriptionSettings::keyRevisionChanged, this,
                    &AfterMeetingServices::keysChanged);
}

std::shared_ptr<storage::AppDatabase> AfterMeetingServices::library() const {
    return database ? database : MeetingPageServices::installed().database;
}

MirrorWriter* AfterMeetingServices::mirrorWriter() const {
    return mirror ? mirror : MeetingPageServices::installed().mirror;
}

support::Clock& AfterMeetingServices::now() const {
    if (clock) return *clock;
    auto* pageClock = MeetingPageServices::installed().clock;
    return pageClock ? *pageClock : support::Clock::system();
}

QList<storage::Contact> AfterMeetingServices::allContacts() const {
    if (contacts) return contacts();
    const auto db = library();
    if (!db) return {};
    try {
        return db->allContacts();
    } catch (const support::Error&) {
        return {};
    }
}

} // namespace app
