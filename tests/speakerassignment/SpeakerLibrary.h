/*
 * Provides the fixture that the speaker assignment tests build on: a filled in-memory library and
 * the speaker services installed over fakes. Code under test reaches its services through
 * SpeakerServices, and each call ends as a short text in one shared log, which shows the order
 * across services. Tests change the library with script() and read it with count() and
 * contactOf(), past the state classes they check.
 */
#pragma once

#include "FakePorts.h"
#include "storage/LibraryFixtures.h"

#include <gtest/gtest.h>

// Meeting #1 after a separation, in an in-memory library, with the speaker services installed over
// scripted voice recognition and separation:
//  - #10 "Sprecher A" (system, label 1, open, 3 lines), #11 Anna (system, label 2, 2 lines),
//    #12 "Ich" (mic, open, 1 line), #13 "Sprecher C (unbekannt)" (system, marked unknown, 1 line);
//  - people: Mara (#1, the user), Anna (#2, Produkt at Acme), Ben (#3, Beta), Carla (#4).
inline const char* const separatedMeeting = R"(
INSERT INTO meeting (id, title, startedAt, status) VALUES (#1, 'Planung', '2025-03-04 09:00:00.000', 'finished');
INSERT INTO contact (id, name, role, company, isSelf, createdAt) VALUES
    (#1, 'Mara', NULL, NULL, 1, '2025-01-01 00:00:00.000'),
    (#2, 'Anna', 'Produkt', 'Acme', 0, '2025-01-01 00:00:00.000'),
    (#3, 'Ben', NULL, 'Beta', 0, '2025-01-01 00:00:00.000'),
    (#4, 'Carla', NULL, NULL, 0, '2025-01-01 00:00:00.000');
INSERT INTO speaker (id, meetingId, trackKind, label, contactId, isUnknown) VALUES
    (#10, #1, 'system', '1', NULL, 0),
    (#11, #1, 'system', '2', #2, 0),
    (#12, #1, 'mic', '', NULL, 0),
    (#13, #1, 'system', '3', NULL, 1);
INSERT INTO participant (meetingId, contactId, source) VALUES (#1, #2, 'speaker');
INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) VALUES
    (#100, #1, 'system', #10, 0, 1000, 'Hallo', 'batch'),
    (#101, #1, 'system', #10, 1000, 2000, 'Wie geht es', 'batch'),
    (#102, #1, 'system', #10, 2000, 3000, 'Gut', 'batch'),
    (#103, #1, 'system', #11, 3000, 4000, 'Ja', 'batch'),
    (#104, #1, 'system', #11, 4000, 5000, 'Genau', 'batch'),
    (#105, #1, 'mic', #12, 5000, 6000, 'Danke', 'live'),
    (#106, #1, 'system', #13, 6000, 7000, 'Tschüss', 'batch');
)";

// SetUp() may be called again within a test to start over. It renews the library and the services;
// the log, the fakes and systemTrack keep what the test did to them.
class SpeakerLibraryTest : public ::testing::Test {
protected:
    // The lambdas capture this and the fakes are passed by address, so the installed services are
    // valid only as long as the fixture lives.
    void SetUp() override {
        database = storage::AppDatabase::inMemory();
        script(separatedMeeting);
        speakerassignment::SpeakerServices services;
        services.database = database;
        services.speakersChanged = [this](const QUuid& id) {
            log.add(QStringLiteral("speakersChanged ") + testsupport::FakeVoices::short_(id));
        };
        services.scheduleMirror = [this](const QUuid& id, std::chrono::milliseconds after) {
            log.add(
                QStringLiteral("mirror %1 %2ms").arg(testsupport::FakeVoices::short_(id)).arg(after.count()));
        };
        services.voices = &voices;
        services.separation = &separation;
        // Reads the flag at each call, so a test can switch the file on and off after SetUp().
        services.systemTrackExists = [this](const QUuid&) { return systemTrack; };
        speakerassignment::SpeakerServices::install(services);
    }
    // Installs empty services, so that none pointing into this fixture stay behind when it is
    // destroyed.
    void TearDown() override { speakerassignment::SpeakerServices::install({}); }

    void script(const QString& text) {
        database->writer().write([&](sql::Connection& c) { fixtures::script(c, text); });
    }
    // Also used to read a single number from a row, such as manual or isUnknown.
    qint64 count(const QString& query) {
        return database->writer().read([&](sql::Connection& c) { return fixtures::count(c, query); });
    }
    // Looks through the speakers of meeting #1 only. An empty result means either that the speaker
    // has no person or that the meeting has no such speaker.
    std::optional<QUuid> contactOf(int speaker) {
        for (const auto& s : database->speakers(fixtures::id(1)))
            if (s.speaker.id == fixtures::id(speaker)) return s.speaker.contactId;
        return std::nullopt;
    }

    // Declared before the two fakes, which are initialised with it; members are built in this
    // order and destroyed in reverse.
    testsupport::CallLog log;
    testsupport::FakeVoices voices{log};
    testsupport::FakeSeparation separation{log};
    bool systemTrack = true;
    std::shared_ptr<storage::AppDatabase> database;
};
