#include "App/Sources/Dictionary/DictionaryShare.h"
#include "DictionaryLibrary.h"
#include "Storage/Library/DictionaryNotifications.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using testviews::DictionaryLibrary;

const QString siblingTerm = QStringLiteral("00000000-0000-4000-8000-000000000051");

// The sibling dictation application, written from the file format alone (Python's sqlite3).
QString sibling(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("python3"),
                  QStringList{QStringLiteral(VESKARA_TEST_SOURCE_DIR "/storage/shared_dictionary_sibling.py")} + arguments);
    process.waitForFinished(60'000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

class DictionaryShareTest : public ::testing::Test {
protected:
    QString file() const { return dir.file(QStringLiteral("kelto/dictionary.sqlite")); }
    bool pulled() {
        return testsupport::processEventsUntil([&] { return !share->sync().isPulling(); }, 120'000);
    }

    DictionaryLibrary fixture;
    testsupport::TempDir dir;
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(dir.file(QStringLiteral("settings.ini")), QSettings::IniFormat);
    std::unique_ptr<app::DictionaryShare> share;
};

// A term the sibling wrote with a wrong spelling corrects the whole library when it is pulled.
// That runs on a worker: the window keeps drawing, the saved report reaches this thread after
// the commit, and it is not pushed back into the file (the sibling's row stays as written).
TEST_F(DictionaryShareTest, APulledTermCorrectsALargeLibraryWhileTheWindowKeepsGoing) {
    const QString meeting = fixture.addMeeting(QStringLiteral("Messe"));
    fixture.addLines(meeting, 60'000,
                     {QStringLiteral("Äh, der kuber netis läuft wieder"), QStringLiteral("Wir reden über das Angebot"),
                      QStringLiteral("Kubernetes, hm, ist schon da"), QStringLiteral("Noch eine ganz andere Zeile")});
    share = app::DictionaryShare::open(fixture.views.database, settings, file());
    ASSERT_TRUE(share);
    ASSERT_TRUE(pulled());
    sibling({QStringLiteral("put"), file(), siblingTerm, QStringLiteral("Kubernetes"),
             QStringLiteral(R"(["kuber netis"])")});
    const QString written = sibling({QStringLiteral("terms"), file()});

    const Qt::HANDLE gui = QThread::currentThreadId();
    bool reportedHere = false;
    QObject context;
    QObject::connect(&storage::DictionaryNotifications::instance(), &storage::DictionaryNotifications::termSaved,
                     &context, [&](const storage::DictionaryTerm& term) {
                         if (term.id == QUuid(siblingTerm)) reportedHere = QThread::currentThreadId() == gui;
                     });
    QElapsedTimer clock;
    QList<qint64> ticks;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ticks.append(clock.elapsed()); });
    QSignalSpy finished(&share->sync(), &storage::DictionarySync::pullFinished);
    timer.start();
    clock.start();
    share->sync().pull();
    const qint64 started = clock.elapsed();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !finished.isEmpty(); }, 120'000));
    const qint64 ended = clock.elapsed();
    timer.stop();

    EXPECT_LT(started, 1'000) << "pull() only starts the library writes";
    qint64 last = 0;
    qint64 longestGap = 0;
    int during = 0;
    for (const qint64 tick : ticks) {
        if (tick > ended) break;
        longestGap = std::max(longestGap, tick - last);
        last = tick;
        ++during;
    }
    longestGap = std::max(longestGap, ended - last);
    EXPECT_GE(during, 3) << "the pull took " << ended << " ms";
    EXPECT_LT(longestGap, 500) << "the event loop stood still";
    EXPECT_TRUE(reportedHere) << "the saved report reaches the main thread";
    EXPECT_EQ(fixture.sqlite(QStringLiteral("SELECT count(*) FROM segment WHERE text LIKE '%kuber netis%'")),
              QStringLiteral("0"));
    EXPECT_EQ(fixture.sqlite(QStringLiteral("SELECT count(*) FROM segment WHERE text = 'Der Kubernetes läuft wieder'")),
              QStringLiteral("15000"));
    EXPECT_EQ(fixture.storedTerms(), QStringLiteral(R"(Kubernetes|["kuber netis"]|)"));
    EXPECT_EQ(sibling({QStringLiteral("terms"), file()}), written) << "the pull's own save was pushed back";
}

// A change made here while a pull's writes run is still pushed, and a pull asked for meanwhile
// follows the running one.
TEST_F(DictionaryShareTest, ChangesAndPullsDuringAPullAreNotLost) {
    const QString meeting = fixture.addMeeting(QStringLiteral("Messe"));
    fixture.addLines(meeting, 20'000, {QStringLiteral("kuber netis läuft"), QStringLiteral("Noch eine Zeile")});
    share = app::DictionaryShare::open(fixture.views.database, settings, file());
    ASSERT_TRUE(share);
    ASSERT_TRUE(pulled());
    sibling({QStringLiteral("put"), file(), siblingTerm, QStringLiteral("Kubernetes"),
             QStringLiteral(R"(["kuber netis"])")});

    QSignalSpy finished(&share->sync(), &storage::DictionarySync::pullFinished);
    share->sync().pull();
    ASSERT_TRUE(share->sync().isPulling()) << "the writes run elsewhere";
    const storage::DictionaryTerm mine{QUuid::createUuid(), QStringLiteral("Atlas"), {}, std::nullopt};
    fixture.views.database->save(mine);
    share->sync().pull();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return finished.count() >= 2; }, 120'000));
    EXPECT_FALSE(share->sync().isPulling());

    const QString terms = sibling({QStringLiteral("terms"), file()});
    EXPECT_TRUE(terms.contains(mine.id.toString(QUuid::WithoutBraces) + QStringLiteral("|Atlas|[]|"))) << terms.toStdString();
    EXPECT_EQ(fixture.storedTerms(), QStringLiteral("Atlas|[]|\n"
                                                    R"(Kubernetes|["kuber netis"]|)"));
}

} // namespace
