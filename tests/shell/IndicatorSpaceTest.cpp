#include "KeltoUI/Shell/IndicatorSpace.h"

#include "SessionServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>

using keltoui::IndicatorSpace;
using testsupport::processEventsUntil;

namespace {

void writeRegister(const QString& path, const QJsonObject& members) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    testsupport::writeFile(path, QJsonDocument(members).toJson());
}

QJsonObject entry(qint64 pid, const QJsonArray& frame) {
    return {{"pid", pid}, {"frame", frame}};
}

// Another application of the family: indicator_driver in a process of its own, on the same
// register files and the same (private) session bus.
class Sibling {
public:
    explicit Sibling(const QString& identifier) {
        process_.setProgram(QStringLiteral(INDICATOR_DRIVER));
        process_.setArguments({identifier});
        process_.start();
        EXPECT_TRUE(process_.waitForStarted(60'000));
        EXPECT_EQ(next(), "ready");
    }
    ~Sibling() {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) process_.kill();
        process_.waitForFinished(3000);
    }
    // The next line other than "changed" (counted as they pass).
    QByteArray next() {
        for (;;) {
            if (!processEventsUntil([this] { return process_.canReadLine(); }, 60000)) return {};
            const QByteArray line = process_.readLine().trimmed();
            if (line == "changed")
                ++changes;
            else
                return line;
        }
    }
    QByteArray ask(const QByteArray& command) {
        process_.write(command + '\n');
        return next();
    }
    // Waits until at least `count` notifications arrived.
    bool heard(int count) {
        return processEventsUntil([&] {
            while (process_.canReadLine()) {
                const QByteArray line = process_.readLine().trimmed();
                if (line == "changed") ++changes;
            }
            return changes >= count;
        });
    }
    qint64 pid() const { return process_.processId(); }
    void kill() {
        process_.kill();
        process_.waitForFinished(3000);
    }

    int changes = 0;

private:
    QProcess process_;
};

class IndicatorSpaceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        QString error;
        ASSERT_TRUE(testsupport::PrivateBus::start(&error)) << error.toStdString();
    }
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
        IndicatorSpace::setIdentifier("app.kelto.veskara");
    }
    testsupport::TempDir home;
};

} // namespace

TEST_F(IndicatorSpaceTest, RegisterFilesInTheFamilysFolder) {
    EXPECT_EQ(IndicatorSpace::currentPath(), home.path() + "/kelto/app.kelto.shared.indicators.json");
    EXPECT_EQ(IndicatorSpace::legacyPath(), home.path() + "/kelto/de.kelto.shared.indicators.json");
}

TEST_F(IndicatorSpaceTest, TwoApplicationsShareTheSpaceThroughTheFileAndTheBus) {
    Sibling tarnello("app.kelto.tarnello");
    int ownChanges = 0;
    IndicatorSpace::observe([&] { ++ownChanges; });

    // The sibling publishes: this process hears it (under both prefixes) and sees its frame.
    EXPECT_EQ(tarnello.ask("publish 100 40 220 36"), "published");
    ASSERT_TRUE(processEventsUntil([&] { return ownChanges >= 2; }));
    EXPECT_EQ(IndicatorSpace::others(), QList<QRectF>{QRectF(100, 40, 220, 36)});

    // This application publishes its own: the sibling hears it and sees it; neither counts itself.
    const int before = tarnello.changes;
    IndicatorSpace::publish(QRectF(500, 700, 300, 40));
    ASSERT_TRUE(tarnello.heard(before + 2));
    EXPECT_EQ(QJsonDocument::fromJson(tarnello.ask("others")).array(),
              (QJsonArray{QJsonArray{500, 700, 300, 40}}));
    EXPECT_EQ(IndicatorSpace::others(), QList<QRectF>{QRectF(100, 40, 220, 36)});

    // One file holds both members, private to the user.
    const QJsonObject members = QJsonDocument::fromJson([] {
                                    QFile file(IndicatorSpace::currentPath());
                                    file.open(QIODevice::ReadOnly);
                                    return file.readAll();
                                }())
                                    .object();
    EXPECT_EQ(members.keys(), (QStringList{"app.kelto.tarnello", "app.kelto.veskara"}));
    EXPECT_EQ(members["app.kelto.tarnello"]["pid"].toInteger(), tarnello.pid());
    EXPECT_EQ(members["app.kelto.veskara"]["pid"].toInteger(), qint64(::getpid()));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(IndicatorSpace::currentPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Moving off the sibling's indicator: the proposed frame in the screen's upper half ends a gap
    // below it.
    const QRectF moved = IndicatorSpace::free(QRectF(100, 50, 220, 36), QRectF(0, 0, 1920, 1080), 8);
    EXPECT_EQ(moved, QRectF(100, 40 + 36 + 8, 220, 36));

    // Publishing nothing removes only the publisher's member and still wakes the others.
    const int heardBefore = ownChanges;
    EXPECT_EQ(tarnello.ask("clear"), "cleared");
    ASSERT_TRUE(processEventsUntil([&] { return ownChanges >= heardBefore + 2; }));
    EXPECT_TRUE(IndicatorSpace::others().isEmpty());
    EXPECT_EQ(QJsonDocument::fromJson(tarnello.ask("others")).array(),
              (QJsonArray{QJsonArray{500, 700, 300, 40}}));
}

TEST_F(IndicatorSpaceTest, AnEndedProcessIsNotCounted) {
    auto sibling = std::make_unique<Sibling>("app.kelto.tarnello");
    EXPECT_EQ(sibling->ask("publish 10 10 100 30"), "published");
    EXPECT_EQ(IndicatorSpace::others().size(), 1);
    sibling->kill();
    // Its member stays in the file, but nobody runs under its process id any more.
    EXPECT_TRUE(QFile(IndicatorSpace::currentPath()).open(QIODevice::ReadOnly));
    EXPECT_TRUE(IndicatorSpace::others().isEmpty());
}

TEST_F(IndicatorSpaceTest, OnlyValidMembersOfOtherRunningProcessesCount) {
    // A process that surely runs and is not us: the private bus's daemon is not known here, so a
    // child of our own.
    QProcess sleeper;
    sleeper.start("sleep", {"30"});
    ASSERT_TRUE(sleeper.waitForStarted());
    const qint64 alive = sleeper.processId();
    writeRegister(IndicatorSpace::legacyPath(), {{"de.kelto.tarnello", entry(alive, {1, 2, 3, 4})},
                                                 {"app.kelto.tarnello", entry(alive, {9, 9, 9, 9})}});
    writeRegister(
        IndicatorSpace::currentPath(),
        {{"app.kelto.tarnello", entry(alive, {5, 6, 7, 8})},
         {"app.kelto.veskara", entry(alive, {0, 0, 10, 10})}, // our own key
         {"three numbers", entry(alive, {1, 2, 3})},
         {"text pid", QJsonObject{{"pid", QString::number(alive)}, {"frame", QJsonArray{1, 1, 1, 1}}}},
         {"fraction pid", QJsonObject{{"pid", 1.5}, {"frame", QJsonArray{1, 1, 1, 1}}}},
         {"huge pid", entry(qint64(1) << 40, {1, 1, 1, 1})},
         {"text frame", QJsonObject{{"pid", alive}, {"frame", QJsonArray{"1", 1, 1, 1}}}},
         {"not an object", 5}});
    QList<QRectF> frames = IndicatorSpace::others();
    std::sort(frames.begin(), frames.end(), [](const QRectF& a, const QRectF& b) { return a.x() < b.x(); });
    // The current register wins for a key in both; the earlier release's own member counts.
    EXPECT_EQ(frames, (QList<QRectF>{QRectF(1, 2, 3, 4), QRectF(5, 6, 7, 8)}));
    sleeper.kill();
    sleeper.waitForFinished();
}

TEST(IndicatorSpaceFreeTest, MovesOffOthersTowardsTheMiddleAndStaysOnScreen) {
    const QRectF screen(0, 0, 1000, 800); // centre y = 400
    struct Case {
        const char* name;
        QRectF proposed;
        QList<QList<QRectF>> others; // what each attempt reads
        QRectF expected;
    };
    const QRectF top(100, 20, 200, 40);
    const Case cases[] = {
        {"nobody else: only clamped", QRectF(100, 780, 200, 40), {{}}, QRectF(100, 760, 200, 40)},
        {"upper half: ends a gap below", QRectF(100, 30, 200, 40), {{top}, {top}}, QRectF(100, 68, 200, 40)},
        {"lower half: ends a gap above",
         QRectF(100, 700, 200, 40),
         {{QRectF(100, 690, 200, 40)}},
         QRectF(100, 690 - 8 - 40, 200, 40)},
        {"centre on the screen's centre moves down",
         QRectF(0, 380, 100, 40),
         {{QRectF(0, 390, 100, 40)}},
         QRectF(0, 438, 100, 40)},
        {"two in the way: past both",
         QRectF(100, 30, 200, 40),
         {{top, QRectF(100, 70, 200, 40)}, {top, QRectF(100, 70, 200, 40)}, {top, QRectF(100, 70, 200, 40)}},
         QRectF(100, 118, 200, 40)},
        {"closer than half the gap overlaps",
         QRectF(100, 63, 200, 40),
         {{top}, {top}},
         QRectF(100, 68, 200, 40)},
        {"between half and the full gap does not",
         QRectF(100, 65, 200, 40),
         {{top}},
         QRectF(100, 65, 200, 40)},
        {"taller than the screen: top at the top", QRectF(0, 300, 100, 900), {{}}, QRectF(0, 0, 100, 900)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int reads = 0;
        const QRectF result = IndicatorSpace::free(c.proposed, screen, 8, [&] {
            const QList<QRectF> frames =
                c.others.value(reads, c.others.isEmpty() ? QList<QRectF>{} : c.others.last());
            ++reads;
            return frames;
        });
        EXPECT_EQ(result, c.expected);
    }
}

TEST(IndicatorSpaceFreeTest, AtMostFourMoves) {
    // A column of indicators every 48 points: after four moves the frame stops, over the fifth.
    QList<QRectF> column;
    for (int i = 0; i < 10; ++i)
        column << QRectF(0, 20 + 48 * i, 100, 40);
    int reads = 0;
    const QRectF result = IndicatorSpace::free(QRectF(0, 20, 100, 40), QRectF(0, 0, 1000, 1000), 8, [&] {
        ++reads;
        return column;
    });
    EXPECT_EQ(reads, 4);
    EXPECT_EQ(result.y(), 20 + 48 * 4);
}
