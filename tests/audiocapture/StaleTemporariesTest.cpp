#include "AudioCapture/RecordingStore.h"
#include "Support/TemporaryFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace audiocapture;

namespace {

RecordingManifest session() {
    RecordingManifest m;
    m.id = QUuid::createUuid();
    m.startedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    return m;
}

} // namespace

TEST(StaleTemporariesTest, SavingAManifestRemovesWhatKilledSavesLeftInItsFolder) {
    testsupport::TempDir dir;
    const RecordingStore store(dir.file(QStringLiteral("Recordings")));
    const RecordingManifest manifest = session();
    const RecordingManifest other = session();
    store.save(manifest);
    store.save(other);
    const QString folder = store.folder(manifest.id);

    // What saves killed before their rename leave, names of the same look that are not ours, and
    // the file of a save still in flight elsewhere (it holds its lock).
    for (const char* name : {"session.json.Ab12Cd", "session.json.q9Z0xY", "session.json.Ab12Cd.bak",
                             "session.json.old", "mic.caf.Ab12Cd"})
        testsupport::writeFile(folder + QLatin1Char('/') + QLatin1String(name), "{\"id\":");
    testsupport::writeFile(store.folder(other.id) + QStringLiteral("/session.json.Ot00Ot"), "{\"id\":");
    const std::optional<support::TemporaryFile> inFlight =
        support::TemporaryFile::create(folder, {"session.json.", "XXXXXX"});
    ASSERT_TRUE(inFlight);

    store.save(manifest);
    QStringList expected{"mic.caf.Ab12Cd", "session.json", "session.json.Ab12Cd.bak", "session.json.old",
                         QFile::decodeName(inFlight->path()).section(QLatin1Char('/'), -1)};
    expected.sort();
    EXPECT_EQ(testsupport::entries(folder), expected);
    EXPECT_EQ(store.load(manifest.id), manifest);
    // Another session's folder waits for its own next save.
    EXPECT_EQ(testsupport::entries(store.folder(other.id)),
              QStringList({"session.json", "session.json.Ot00Ot"}));
}
