/*
 * Checks a recording store against real files: sessions live in folders holding a session.json
 * manifest and CAF tracks, and the tests save, damage, recover, purge and re-permission them. Most
 * tests build a manifest in memory, save it, and only then write tracks at the paths the store
 * gives, since those lie inside the session's folder. The store's method under test runs next, and
 * its result is compared both with what it returned and with what a fresh load or the file system
 * shows. Fixture tests work in a temporary directory of their own; the full-disk test uses a small
 * mounted disk instead.
 */
#include "AudioCapture/RecordingStore.h"

#include "AudioCapture/AudioCaptureError.h"
#include "AudioCapture/CAFWriter.h"
#include "AudioTools.h"
#include "Support/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

using namespace audiocapture;

namespace {

// Fixed and in UTC, so the ages and ends computed from it do not depend on the machine's clock or
// time zone.
const QDateTime base = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// Uses lstat, so a symbolic link reports its own mode and not its target's. The mask drops the
// file type bits. If lstat fails, the zeroed struct makes this return 0 while the expectation
// records the failure and the test carries on.
mode_t entryModeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

// Each call draws a new random id, so two manifests with equal dates are still different sessions.
// Both tracks are named even though no file exists yet; their frame count and start offset stay
// empty until a test sets them.
RecordingManifest manifest(RecordingManifest::State state, const QDateTime& startedAt,
                           std::optional<QDateTime> endedAt = {}, std::optional<QUuid> partOf = {}) {
    RecordingManifest m;
    m.id = QUuid::createUuid();
    m.startedAt = startedAt;
    m.endedAt = endedAt;
    m.state = state;
    m.partOf = partOf;
    m.tracks = {{TrackKind::mic, "mic.caf", {}, {}}, {TrackKind::system, "system.caf", {}, {}}};
    return m;
}

// Writes a properly finished track of constant samples. The session's folder must exist already,
// and frames must not be negative, because the cast to size_t would turn it into a huge length.
void writeTrack(const QString& path, int frames) {
    CAFWriter writer(path);
    writer.append(std::vector<std::int16_t>(static_cast<std::size_t>(frames), 1000));
    writer.finish();
}

class RecordingStoreTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    // Declared after dir because its initializer calls dir.file(); members are built in
    // declaration order and destroyed in reverse.
    RecordingStore store{dir.file("Recordings")};
};

} // namespace

TEST_F(RecordingStoreTest, SavesPrivatelyAndLoadsBack) {
    const RecordingManifest saved = manifest(RecordingManifest::State::recording, base);
    store.save(saved);
    // Spells out the folder name independently of the store: the id without braces, in upper case.
    // A change to this scheme would stop the store from finding sessions already on disk.
    const QString folder = dir.file("Recordings/" + saved.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_EQ(store.folder(saved.id), folder);
    EXPECT_EQ(store.fileURL(saved.id, TrackKind::system), folder + "/system.caf");
    EXPECT_EQ(entryModeOf(dir.file("Recordings")), 0700u);
    EXPECT_EQ(entryModeOf(folder), 0700u);
    EXPECT_EQ(entryModeOf(folder + "/session.json"), 0600u);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"session.json"}); // no temporary left
    EXPECT_EQ(store.load(saved.id), saved);
}

TEST_F(RecordingStoreTest, LoadFailsWithGermanTextsForMissingAndDamagedManifests) {
    const QUuid missing = QUuid::createUuid();
    try {
        store.load(missing);
        FAIL();
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.kind, AudioCaptureError::Kind::manifestMissing);
        EXPECT_TRUE(error.description().startsWith("Die Aufnahme-Infos fehlen: "));
    }
    // With the folder present and only the manifest's content broken, the second load must report
    // an unreadable manifest and no longer a missing one.
    store.createFolder(missing);
    QFile file(store.folder(missing) + "/session.json");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"id\": \"kaputt\"");
    file.close();
    try {
        store.load(missing);
        FAIL();
    } catch (const AudioCaptureError& error) {
        EXPECT_EQ(error.kind, AudioCaptureError::Kind::manifestUnreadable);
        EXPECT_TRUE(error.description().startsWith("Die Aufnahme-Infos lassen sich nicht lesen: "));
    }
}

TEST_F(RecordingStoreTest, PartsOfAMeetingAreItsOwnAndItsContinuationsInStartOrder) {
    // Saved as first, third, second, so the expected order can only come from the start times. The
    // unrelated session starts 10 s after the first, between it and its continuations, and is kept
    // out solely because it has no partOf.
    const RecordingManifest first = manifest(RecordingManifest::State::finished, base, base.addSecs(600));
    const RecordingManifest third =
        manifest(RecordingManifest::State::finished, base.addSecs(3600), base.addSecs(4000), first.id);
    const RecordingManifest second =
        manifest(RecordingManifest::State::interrupted, base.addSecs(1200), base.addSecs(1300), first.id);
    const RecordingManifest other = manifest(RecordingManifest::State::finished, base.addSecs(10));
    for (const auto& m : {first, third, second, other})
        store.save(m);

    // Not sessions of this store: a damaged manifest, a folder that is no id, and a manifest that
    // claims another session's id.
    const QUuid damaged = QUuid::createUuid();
    store.createFolder(damaged);
    QFile bad(store.folder(damaged) + "/session.json");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\x00\xff not json");
    bad.close();
    QDir(store.root).mkdir("Notizen");
    // Linked to the first session through partOf, so it would count as a fourth part if the store
    // did not compare the id in the manifest with the folder it lies in.
    RecordingManifest impostor = manifest(RecordingManifest::State::finished, base, {}, first.id);
    store.save(impostor);
    // The path has to be taken before the id changes, since folder() derives it from the id. The
    // file is then written directly, because saving under the borrowed id would target the first
    // session's folder.
    const QString impostorFolder = store.folder(impostor.id);
    impostor.id = first.id;
    QFile claim(impostorFolder + "/session.json");
    ASSERT_TRUE(claim.open(QIODevice::WriteOnly | QIODevice::Truncate));
    claim.write(impostor.toJson());
    claim.close();

    const auto parts = store.parts(first.id);
    // Asserted, not just expected: the indexing below needs three entries.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], first);
    EXPECT_EQ(parts[1], second);
    EXPECT_EQ(parts[2], third);
    EXPECT_TRUE(RecordingStore(dir.file("nowhere")).parts(first.id).isEmpty());
}

TEST_F(RecordingStoreTest, RecoversInterruptedSessionsFromTheirTrackFiles) {
    if (const QString tool = audiotest::missing({"ffprobe", "ffmpeg"}); !tool.isEmpty())
        GTEST_SKIP() << tool.toStdString() << " is not installed";
    const RecordingManifest crashed = manifest(RecordingManifest::State::recording, base);
    const RecordingManifest running = manifest(RecordingManifest::State::recording, base.addSecs(60));
    const RecordingManifest done = manifest(RecordingManifest::State::finished, base, base.addSecs(1));
    for (const auto& m : {crashed, running, done})
        store.save(m);
    {
        // The block destroys the writer before recovery reads the file, and finish() is never
        // called, which stands in for a recorder that died midway.
        CAFWriter mic(store.fileURL(crashed.id, TrackKind::mic));
        mic.append(std::vector<std::int16_t>(24000, 500)); // 1.5 s, never finished
    }
    // The system track never got a file: it is left out.

    const auto recovered = store.recoverInterrupted(running.id);
    // Two sessions are in the recording state, but the id passed in names the one still in
    // progress, which recovery must leave alone. Only the crashed one comes back.
    ASSERT_EQ(recovered.size(), 1);
    const RecordingManifest& result = recovered.first();
    EXPECT_EQ(result.id, crashed.id);
    EXPECT_EQ(result.state, RecordingManifest::State::interrupted);
    // The end is computed from the audio: 24000 frames at 16000 per second are 1500 ms after the
    // start.
    EXPECT_EQ(result.endedAt, base.addMSecs(1500));
    ASSERT_EQ(result.tracks.size(), 1);
    EXPECT_EQ(result.tracks[0].kind, TrackKind::mic);
    EXPECT_EQ(result.tracks[0].frames, 24000);
    EXPECT_EQ(store.load(crashed.id), result);
    EXPECT_EQ(store.load(running.id), running);
    EXPECT_EQ(store.load(done.id), done);

    // An independent reader has to agree on the length, so the repaired file is usable outside
    // this code and not merely consistent with the manifest.
    const auto probe = audiotest::probe(store.fileURL(crashed.id, TrackKind::mic));
    ASSERT_TRUE(probe);
    EXPECT_NEAR(probe->duration, 1.5, 1e-3);
    EXPECT_TRUE(store.recoverInterrupted(std::nullopt).size() == 1); // only the running one is left
}

// The repaired track reaches the disk before the manifest that calls the session recovered.
TEST_F(RecordingStoreTest, ARepairedTrackIsSyncedBeforeTheRecoveredManifest) {
    const RecordingManifest crashed = manifest(RecordingManifest::State::recording, base);
    store.save(crashed);
    {
        CAFWriter mic(store.fileURL(crashed.id, TrackKind::mic));
        mic.append(std::vector<std::int16_t>(16000, 500));
    }
    // What one synced path held at the moment of its sync. Size and state stay empty if the path
    // cannot be opened as a file or holds something else.
    struct Synced {
        QString name;
        QByteArray dataSize;
        std::optional<RecordingManifest::State> state;
    };
    std::vector<Synced> synced; // the test's thread only
    // Reads the content during the callback, because a later read would show only the final state
    // and hide the order. The manifest is recognised by what it contains, so the name it is synced
    // under does not matter.
    support::setSyncObserver([&](const QByteArray& path, support::SyncDepth) {
        QFile file(QFile::decodeName(path));
        Synced entry;
        entry.name = QFileInfo(file).fileName();
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            if (entry.name == "mic.caf") entry.dataSize = bytes.mid(CAFWriter::dataSizeOffset, 8);
            if (const auto saved = RecordingManifest::fromJson(bytes)) entry.state = saved->state;
        }
        synced.push_back(entry);
    });
    const auto recovered = store.recoverInterrupted(std::nullopt);
    // The observer holds a reference to the local vector, so it is removed before the assertions,
    // which can leave the function early.
    support::setSyncObserver({});
    ASSERT_EQ(recovered.size(), 1);
    // The name alone is not enough: the size field must already match a header for 16000 frames,
    // so a sync of the track before its repair does not count.
    const auto track = std::find_if(synced.begin(), synced.end(), [](const Synced& s) {
        return s.name == "mic.caf" && s.dataSize == CAFWriter::header(16000).mid(CAFWriter::dataSizeOffset, 8);
    });
    const auto saved = std::find_if(synced.begin(), synced.end(), [](const Synced& s) {
        return s.state == RecordingManifest::State::interrupted;
    });
    ASSERT_NE(saved, synced.end());
    // If the repaired track was never synced, track is end(), which is not less than saved, so
    // that case fails here too.
    EXPECT_LT(track, saved) << "the repaired track was not synced before the manifest";
}

// On a full disk the recovered session cannot be saved: it stays "recording" on disk, and the
// caller gets it, recovered, with the disk's reason.
TEST(RecordingStoreRecovery, ASessionWhoseRecoveryCannotBeSavedIsHandedBackWithTheReason) {
    audiotest::SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root)";
    const RecordingStore store(disk.file("Recordings"));
    RecordingManifest crashed = manifest(RecordingManifest::State::recording, base);
    // The offset counts towards the end of the session: 400 ms plus 32000 frames at 16000 per
    // second (2000 ms) gives the 2400 ms expected below.
    crashed.tracks[0].startOffsetMs = 400;
    store.save(crashed);
    writeTrack(store.fileURL(crashed.id, TrackKind::mic), 32000);
    // Filled only after the manifest and track are written, so that the recovery's own save is the
    // step that runs out of space.
    disk.fill();
    QList<RecordingStore::Unsaved> unsaved;
    EXPECT_TRUE(store.recoverInterrupted(std::nullopt, &unsaved).isEmpty());
    ASSERT_EQ(unsaved.size(), 1);
    EXPECT_TRUE(unsaved[0].error.diskFull()) << unsaved[0].error.description().toStdString();
    EXPECT_EQ(unsaved[0].manifest.id, crashed.id);
    EXPECT_EQ(unsaved[0].manifest.state, RecordingManifest::State::interrupted);
    EXPECT_EQ(unsaved[0].manifest.endedAt, base.addMSecs(2400));
    EXPECT_EQ(store.load(crashed.id), crashed) << "left as it was";
    // Because the manifest on disk still says recording, a second run finds the session again and
    // can complete it once there is room.
    disk.free();
    EXPECT_EQ(store.recoverInterrupted(std::nullopt, &unsaved).size(), 1);
}

TEST_F(RecordingStoreTest, PurgesOnlyEndedSessionsOlderThanTheRetention) {
    // With a retention of 7 days the cut-off is base plus 3 days: an end at day 2 is purged, one
    // at day 3 exactly or day 4 is kept.
    const QDateTime now = base.addDays(10);
    struct Case {
        const char* name;
        RecordingManifest manifest;
        bool purged;
    };
    // Order matters: the purge call below picks the excluded session by index 5, so new cases
    // belong at the end.
    std::vector<Case> cases{
        {"ended 8 days ago", manifest(RecordingManifest::State::finished, base, base.addDays(2)), true},
        {"no end, started 10 days ago", manifest(RecordingManifest::State::interrupted, base), true},
        {"ended 6 days ago", manifest(RecordingManifest::State::finished, base, base.addDays(4)), false},
        {"ended exactly at the cut-off", manifest(RecordingManifest::State::finished, base, base.addDays(3)),
         false},
        {"still recording", manifest(RecordingManifest::State::recording, base), false},
        {"excluded", manifest(RecordingManifest::State::finished, base, base.addDays(1)), false},
    };
    // An imported file: its own date is old, the library got its audio later.
    RecordingManifest imported = manifest(RecordingManifest::State::finished, base.addDays(-2), base.addDays(-2));
    // The date of receipt outweighs the recording's own: day 8 is 2 days before now, so the audio
    // stays although it ended 12 days ago. In the next case receipt on day 2 is 8 days back, so it
    // goes.
    imported.receivedAt = base.addDays(8);
    cases.push_back({"recorded 12 days ago, imported 2 days ago", imported, false});
    RecordingManifest importedLongAgo = manifest(RecordingManifest::State::finished, base.addDays(-2), base);
    importedLongAgo.receivedAt = base.addDays(2);
    cases.push_back({"imported 8 days ago", importedLongAgo, true});
    // Old enough to be purged by its end on day 1; only the predicate passed to purgeAudio keeps
    // it.
    const RecordingManifest heldOn = manifest(RecordingManifest::State::finished, base, base.addDays(1));
    cases.push_back({"held on to", heldOn, false});
    RecordingManifest alreadyPurged = manifest(RecordingManifest::State::finished, base, base.addDays(1));
    // A session already marked is skipped: the mic file written for it below must survive, and its
    // deletion date must stay day 2 instead of becoming now.
    alreadyPurged.audioDeletedAt = base.addDays(2);
    cases.push_back({"already purged", alreadyPurged, false});
    for (const Case& c : cases) {
        store.save(c.manifest);
        writeTrack(store.fileURL(c.manifest.id, TrackKind::mic), 10);
        if (c.manifest.audioDeletedAt) continue;
        writeTrack(store.fileURL(c.manifest.id, TrackKind::system), 10);
    }

    const auto purged = store.purgeAudio(7, now, cases[5].manifest.id,
                                         [&](const RecordingManifest& m) { return m.id == heldOn.id; });
    for (const Case& c : cases) {
        const bool listed = purged.contains(c.manifest.id);
        EXPECT_EQ(listed, c.purged) << c.name;
        // Purging removes the audio but keeps the manifest, so loading must work in every case.
        // Sessions that were not purged must read back exactly as saved.
        const RecordingManifest after = store.load(c.manifest.id);
        EXPECT_EQ(QFile::exists(store.fileURL(c.manifest.id, TrackKind::mic)), !c.purged) << c.name;
        if (c.purged) {
            EXPECT_EQ(after.audioDeletedAt, now) << c.name;
            EXPECT_FALSE(QFile::exists(store.fileURL(c.manifest.id, TrackKind::system))) << c.name;
        } else {
            EXPECT_EQ(after, c.manifest) << c.name;
        }
    }
    EXPECT_EQ(RecordingStore::retentionChoices(), (QList<int>{1, 7, 30}));
}

TEST_F(RecordingStoreTest, TightensPermissionsWithoutFollowingLinks) {
    const RecordingManifest m = manifest(RecordingManifest::State::finished, base);
    store.save(m);
    writeTrack(store.fileURL(m.id, TrackKind::mic), 5);
    const QString outside = dir.file("outside.txt");
    QFile(outside).open(QIODevice::WriteOnly);
    // Qt keeps one hex digit each for owner, user, group and others, so 0x6644 is mode 0644.
    QFile::setPermissions(outside, QFileDevice::Permissions(0x6644));
    // If the link were followed, the outside file would end up as 0600; it must still be 0644
    // afterwards.
    QFile::link(outside, store.folder(m.id) + "/link.txt");
    ::chmod(QFile::encodeName(store.root).constData(), 0755);
    ::chmod(QFile::encodeName(store.folder(m.id)).constData(), 0755);
    ::chmod(QFile::encodeName(store.fileURL(m.id, TrackKind::mic)).constData(), 0644);

    store.tightenPermissions();
    EXPECT_EQ(entryModeOf(store.root), 0700u);
    EXPECT_EQ(entryModeOf(store.folder(m.id)), 0700u);
    EXPECT_EQ(entryModeOf(store.fileURL(m.id, TrackKind::mic)), 0600u);
    EXPECT_EQ(entryModeOf(outside), 0644u);
    RecordingStore(dir.file("nowhere")).tightenPermissions(); // no folder: nothing happens
}

// Dates no clock of a recording gives (a start in year 9999 or 1970, an offset of 10^15 ms, an end
// 400 days before the start): the recovery saves a manifest that reads back with an end, its start
// taken from the track files, its end the start plus the audio; and the retention reads no age
// into them, while a session that is old for real is still purged.
TEST_F(RecordingStoreTest, SenselessDatesAreSettledBeforeTheyAreSavedOrUsedForRetention) {
    // The real clock is needed here, unlike in the other tests, because some starts are derived
    // from the times the file system gives the tracks.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Case {
        const char* name;
        RecordingManifest::State state;
        QDateTime start;
        std::optional<QDateTime> end;
        std::optional<std::int64_t> offsetMs;
        bool startFromFiles; // the start is taken from when the files were written
        bool purged;
    };
    // Index 3 is used again at the end of the test, so keep the order.
    const Case cases[] = {
        {"start in year 9999", RecordingManifest::State::recording,
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC), std::nullopt, 0, true, false},
        {"offset of 10^15 ms", RecordingManifest::State::recording, now.addSecs(-3600), std::nullopt,
         1'000'000'000'000'000, false, false},
        {"start in 1970", RecordingManifest::State::recording, QDateTime::fromSecsSinceEpoch(0, Qt::UTC),
         std::nullopt, 0, true, false},
        {"ended 400 days before its start", RecordingManifest::State::finished, now.addSecs(-3600),
         now.addSecs(-3600).addDays(-400), 0, false, false},
        {"finished with a start in 1970", RecordingManifest::State::finished,
         QDateTime::fromSecsSinceEpoch(0, Qt::UTC), QDateTime::fromSecsSinceEpoch(5, Qt::UTC), 0, true, false},
        {"ended ten days ago for real", RecordingManifest::State::finished, now.addDays(-10),
         now.addDays(-10).addSecs(5), 0, false, true},
    };
    std::vector<RecordingManifest> saved;
    for (const Case& c : cases) {
        RecordingManifest m = manifest(c.state, c.start, c.end);
        m.tracks = {{TrackKind::mic, "mic.caf", std::nullopt, c.offsetMs}};
        // Ended sessions already know their length, 5 s of audio; for those still recording it
        // stays empty and recovery has to get it from the file.
        if (c.state != RecordingManifest::State::recording) m.tracks[0].frames = 5 * CAFWriter::sampleRate;
        store.save(m);
        writeTrack(store.fileURL(m.id, TrackKind::mic), 5 * CAFWriter::sampleRate);
        saved.push_back(m);
    }
    const QDateTime written = QDateTime::currentDateTimeUtc();
    // Recovery runs before the purge, so the crashed sessions reach retention with settled dates.
    // A start in 1970 taken literally would make audio written a moment ago look decades old and
    // delete it.
    store.recoverInterrupted(std::nullopt, nullptr, now);
    const QList<QUuid> purged = store.purgeAudio(7, now, std::nullopt);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        RecordingManifest after;
        ASSERT_NO_THROW(after = store.load(saved[i].id)) << "the manifest no longer reads";
        ASSERT_TRUE(after.endedAt) << "no end";
        ASSERT_TRUE(after.endedAt->isValid());
        EXPECT_EQ(purged.contains(after.id), c.purged);
        EXPECT_EQ(QFile::exists(store.fileURL(after.id, TrackKind::mic)), !c.purged);
        if (c.state == RecordingManifest::State::recording) {
            EXPECT_EQ(after.state, RecordingManifest::State::interrupted);
            // The senseless offset may be dropped or set to zero, but must not survive, or it
            // would push the end far beyond the start plus 5 s.
            EXPECT_EQ(after.tracks[0].startOffsetMs.value_or(0), 0);
            EXPECT_EQ(after.startedAt.msecsTo(*after.endedAt), 5000);
            // A start taken from the files puts the end near the moment they were written, with 60
            // s of slack. A plausible start, as in the offset case, must be kept unchanged.
            if (c.startFromFiles)
                EXPECT_LE(std::abs(after.endedAt->secsTo(written)), 60) << after.startedAt.toString(Qt::ISODate).toStdString();
            else
                EXPECT_EQ(after.startedAt, c.start);
        }
    }
    // Retention reads settled dates; what a finished manifest says on disk stays its own.
    RecordingManifest fourHundred = saved[3];
    // Changes the copy in place: the start is plausible and stays, while the end 400 days earlier
    // is replaced by the start plus the 5 s of audio.
    ASSERT_TRUE(store.settleDates(fourHundred, now));
    EXPECT_EQ(fourHundred.endedAt, saved[3].startedAt.addSecs(5));
}
