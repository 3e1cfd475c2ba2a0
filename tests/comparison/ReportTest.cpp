/*
 * Checks how a comparison report is written to disk and read back. Most tests start from
 * fullReport(), write it into a temporary folder and look at the file name, the JSON and the
 * folder's entries, so a stray temporary file shows up as well as wrong content. fromJson() is
 * tested on its own with objects that have keys removed or changed. The failure cases expect a
 * ComparisonError of a certain kind and a folder left as it was before the call.
 */
#include "Comparison/ComparisonReport.h"

#include "Comparison/ComparisonError.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>
#include <sys/stat.h>

using batchtranscription::BatchProvider;
using batchtranscription::BatchResult;
using comparison::ComparisonError;
using comparison::ComparisonReport;
using comparison::LiveRun;

namespace {

// Fixed rather than random, because a test compares its written form: upper case and without
// braces.
const QUuid meeting = QUuid::fromString(QStringLiteral("{0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d}"));

// The three batch runs cover the shapes a run can take: a failure without a result, a result
// without a failure, and neither. Tests reach them by position (batch[1] is the one with a
// result), so keep the order.
ComparisonReport fullReport() {
    LiveRun live;
    live.provider = livetranscription::TranscriptionProvider::soniox;
    live.segments = {livetranscription::TranscriptSegment{QUuid::createUuid(), audiocapture::TrackKind::mic, 0,
                                                          900, QStringLiteral("Hallo zusammen"), std::nullopt,
                                                          QStringLiteral("de")}};
    live.finalLatenciesMs = {310};
    live.audioDurationMs = 60'000;
    BatchResult result;
    result.provider = BatchProvider::openRouterDeepgram;
    result.model = QStringLiteral("nova-3");
    result.utterances = {{QStringLiteral("A"), 0, 900, QStringLiteral("Hallo zusammen"), std::nullopt}};
    result.audioDurationMs = 60'000;
    result.processingSeconds = 2.5;
    result.createdAt = QDateTime(QDate(2025, 3, 4), QTime(9, 16, 1), Qt::UTC);
    // The creation time is given in Berlin time on purpose, to show that the file name and the
    // JSON are converted to UTC.
    return ComparisonReport{meeting,
                            QDateTime(QDate(2025, 3, 4), QTime(10, 15, 0), QTimeZone("Europe/Berlin")),
                            {live},
                            {{BatchProvider::soniox, std::nullopt, QStringLiteral("Kein Guthaben")},
                             {BatchProvider::openRouterDeepgram, result, std::nullopt},
                             {BatchProvider::local, std::nullopt, std::nullopt}}};
}

// Uses EXPECT since ASSERT cannot be used in a function that returns a value. If the file cannot
// be opened or parsed, the caller gets an empty object and its own checks fail next.
QJsonObject readJson(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

TEST(ComparisonReportTest, WritesAPrivateFileNamedByTheUtcCreationTime) {
    testsupport::TempDir dir;
    const ComparisonReport report = fullReport();
    const QString path = report.write(dir.path());
    // 10:15 in Berlin in March is 09:15 UTC.
    EXPECT_EQ(path, dir.file("comparison-2025-03-04T091500.json"));
    // Qt keeps one hex digit each for owner, user, group and others, so the mask 0x7777 takes in
    // all four. The user bits describe the process running the test, which owns the file; any
    // group or other bit would break the equality.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7777, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(testsupport::entries(dir.path()), QStringList{"comparison-2025-03-04T091500.json"});

    // A second reader, independent of Qt, judges the file. Only the last line it prints has to be
    // "ok".
    const auto check = testsupport::run(testsupport::python(),
                                        {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/comparison/check_report.py"), path});
    EXPECT_EQ(check.out.trimmed().split('\n').last(), "ok") << check.out.toStdString();

    const QJsonObject json = readJson(path);
    EXPECT_EQ(json["createdAt"].toString(), QStringLiteral("2025-03-04T09:15:00Z"));
    EXPECT_EQ(json["meetingId"].toString(), QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D"));
    const QJsonArray batch = json["batch"].toArray();
    // QJsonObject returns its keys sorted, so the list is alphabetical. It is also complete: an
    // absent result is left out, not written as null.
    EXPECT_EQ(batch[0].toObject().keys(), (QStringList{"failure", "provider"}));
    EXPECT_EQ(batch[1].toObject()["provider"].toString(), QStringLiteral("openrouter-deepgram"));
    EXPECT_EQ(batch[1].toObject()["result"].toObject()["createdAt"].toString(), QStringLiteral("2025-03-04T09:16:01Z"));
    EXPECT_EQ(batch[2].toObject().keys(), QStringList{"provider"});
    // Berlin time went in and UTC was stored, yet the two reports are equal, since QDateTime
    // compares moments and not zones.
    EXPECT_EQ(ComparisonReport::fromJson(json), report);
}

TEST(ComparisonReportTest, AnEmptyReportHasEmptyArraysAndReadsBack) {
    testsupport::TempDir dir;
    const ComparisonReport report{meeting, QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59), Qt::UTC), {}, {}};
    const QJsonObject json = readJson(report.write(dir.path()));
    // A missing key would give an undefined value, which does not equal an empty array, so this
    // also proves that the key is written.
    EXPECT_EQ(json["live"], QJsonArray());
    EXPECT_EQ(json["batch"], QJsonArray());
    EXPECT_EQ(ComparisonReport::fromJson(json), report);
}

TEST(ComparisonReportTest, ReadingNeedsTheFourKeysAndABatchProvider) {
    const QJsonObject good = fullReport().toJson();
    // An absent list is refused, not taken as empty: without "live" or "batch" the whole report is
    // unreadable.
    for (const QString key : {"meetingId", "createdAt", "live", "batch"}) {
        QJsonObject object = good;
        object.remove(key);
        EXPECT_EQ(ComparisonReport::fromJson(object), std::nullopt) << key.toStdString();
    }
    QJsonObject noProvider = good;
    noProvider["batch"] = QJsonArray{QJsonObject{{"failure", "x"}}};
    EXPECT_EQ(ComparisonReport::fromJson(noProvider), std::nullopt);
    QJsonObject unknownLive = good;
    QJsonObject run = good["live"].toArray()[0].toObject();
    // One live run with an unknown provider makes the whole report unreadable; the run is not just
    // dropped.
    run["provider"] = "whisper";
    unknownLive["live"] = QJsonArray{run};
    EXPECT_EQ(ComparisonReport::fromJson(unknownLive), std::nullopt);
    QJsonObject bare = good;
    // Only "provider" is required in a batch run. Result and failure become nullopt when absent,
    // and a key the reader does not know is passed over.
    bare["batch"] = QJsonArray{QJsonObject{{"provider", "local"}, {"note", "ignored"}}};
    const auto read = ComparisonReport::fromJson(bare);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->batch.at(0), (ComparisonReport::BatchRun{BatchProvider::local, std::nullopt, std::nullopt}));
}

TEST(ComparisonReportTest, TheSameSecondReplacesTheFileAndALinkIsReplacedNotFollowed) {
    testsupport::TempDir dir;
    testsupport::TempDir elsewhere;
    ComparisonReport first = fullReport();
    const QString target = dir.file(first.fileName());
    const QString victim = elsewhere.file("victim");
    testsupport::writeFile(victim, "keep me");
    // The link sits at the very path the report will take. Writing through it would overwrite
    // "keep me" in the other folder.
    ASSERT_TRUE(QFile::link(victim, target));

    first.write(dir.path());
    QFileInfo written(target);
    EXPECT_FALSE(written.isSymLink());
    EXPECT_TRUE(written.isFile());
    QFile victimFile(victim);
    ASSERT_TRUE(victimFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(victimFile.readAll(), "keep me");

    ComparisonReport second = first;
    // The name holds whole seconds only: 09:15:00.000 and 09:15:00.400 both give T091500.
    second.createdAt = first.createdAt.addMSecs(400); // same second: same name
    // With its batch list emptied, the second report can be told from the first by content, which
    // shows that the file was replaced and not just left there.
    second.batch.clear();
    EXPECT_EQ(second.write(dir.path()), target);
    EXPECT_EQ(readJson(target)["batch"].toArray().size(), 0);
    EXPECT_EQ(testsupport::entries(dir.path()), QStringList{first.fileName()});
}

TEST(ComparisonReportTest, FailedWritesThrowAndLeaveNothingBehind) {
    testsupport::TempDir dir;
    ComparisonReport report = fullReport();
    try {
        // The ENOENT expected below means the system's own error number is passed on in code().
        report.write(dir.file("missing"));
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const ComparisonError& error) {
        EXPECT_EQ(error.kind(), ComparisonError::Kind::writeFailed);
        EXPECT_EQ(error.code(), ENOENT);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.file("missing"))); // never created

    const QString readOnly = dir.file("readonly");
    ASSERT_TRUE(QDir().mkdir(readOnly));
    // Mode 0500 lets the owner list and enter the folder but not create files in it.
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0500), 0);
    if (::geteuid() != 0) { // root writes anyway
        EXPECT_THROW(report.write(readOnly), ComparisonError);
        EXPECT_TRUE(testsupport::entries(readOnly).isEmpty());
    }

    // A real without a JSON form: the old file stays as it was and no temporary is left.
    const QString target = report.write(dir.path());
    QFile original(target);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray originalBytes = original.readAll();
    for (const double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        ComparisonReport broken = report;
        // batch[1] is the run that has a result, so the optional may be dereferenced here. NaN and
        // infinity have no JSON number form.
        broken.batch[1].result->processingSeconds = bad;
        try {
            broken.write(dir.path());
            ADD_FAILURE() << "encoded a non-finite real";
        } catch (const ComparisonError& error) {
            EXPECT_EQ(error.kind(), ComparisonError::Kind::encodingFailed);
        }
    }
    QFile after(target);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), originalBytes);
    // The "readonly" folder was made earlier in this test. Together with the first report it is
    // all that may be here after two failed encodings.
    EXPECT_EQ(testsupport::entries(dir.path()), (QStringList{report.fileName(), "readonly"}));
}
