#include "AudioCapture/RecordingStore.h"
#include "Support/TemporaryFiles.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace audiocapture;

namespace {

void makeFile(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write("{\"id\":");
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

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
        makeFile(folder + QLatin1Char('/') + QLatin1String(name));
    makeFile(store.folder(other.id) + QStringLiteral("/session.json.Ot00Ot"));
    const std::optional<support::TemporaryFile> inFlight =
        support::TemporaryFile::create(folder, {"session.json.", "XXXXXX"});
    ASSERT_TRUE(inFlight);

    store.save(manifest);
    QStringList expected{"mic.caf.Ab12Cd", "session.json", "session.json.Ab12Cd.bak", "session.json.old",
                         QFile::decodeName(inFlight->path()).section(QLatin1Char('/'), -1)};
    expected.sort();
    EXPECT_EQ(entries(folder), expected);
    EXPECT_EQ(store.load(manifest.id), manifest);
    // Another session's folder waits for its own next save.
    EXPECT_EQ(entries(store.folder(other.id)), QStringList({"session.json", "session.json.Ot00Ot"}));
}
