#include "Storage/Dictionary/SharedDictionary.h"

#include "Sql/DatabasePool.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace storage;
using Term = SharedDictionary::Term;
using Scope = SharedDictionary::Scope;

namespace {

QDateTime at(int second, int ms = 0) { return QDateTime(QDate(2026, 5, 4), QTime(10, 0, second, ms), Qt::UTC); }
QUuid termId(int n) { return QUuid(QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))); }

QString sibling(const QStringList& arguments, QProcess* running = nullptr) {
    QProcess local;
    QProcess& process = running ? *running : local;
    process.start(QStringLiteral("python3"),
                  QStringList{QStringLiteral(VESKARA_TEST_SOURCE_DIR "/storage/shared_dictionary_sibling.py")} + arguments);
    if (running) return {};
    process.waitForFinished(30000);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

int mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

class SharedDictionaryTest : public ::testing::Test {
protected:
    QString path() const { return dir.file(QStringLiteral("kelto/dictionary.sqlite")); }
    testsupport::TempDir dir;
    std::unique_ptr<SharedDictionary> shared = SharedDictionary::open(path());
};

TEST_F(SharedDictionaryTest, OpensOwnerOnlyAndMigratesOnce) {
    EXPECT_EQ(mode(dir.file("kelto")), 0700);
    for (const char* suffix : {"", "-wal", "-shm"}) EXPECT_EQ(mode(path() + suffix), 0600) << suffix;
    const auto applied = [&] {
        return shared->writer().read([](sql::Connection& c) {
            return c.fetchColumn<QString>(QStringLiteral("SELECT identifier FROM schemaMigration ORDER BY rowid"));
        });
    };
    EXPECT_EQ(applied(), (QStringList{"v1", "v2_scope"}));
    shared->put(DictionaryTerm{termId(1), "Kubernetes", {}, std::nullopt}, at(1));
    shared = SharedDictionary::open(path());
    EXPECT_EQ(applied(), (QStringList{"v1", "v2_scope"}));
    EXPECT_EQ(shared->terms().size(), 1);

    // A file the sibling made is used as it is.
    const QString theirs = dir.file(QStringLiteral("theirs.sqlite"));
    sibling({"migrate", theirs});
    auto opened = SharedDictionary::open(theirs);
    opened->put(DictionaryTerm{termId(2), "Atlas", {}, termId(9)}, at(1));
    EXPECT_TRUE(sibling({"check", theirs}).startsWith(termId(2).toString(QUuid::WithoutBraces) + "|Atlas|[]|0|"));
}

TEST_F(SharedDictionaryTest, ABadFileOrAFolderInItsPlaceIsNotOpened) {
    testsupport::writeFile(dir.file("garbage.sqlite"), QByteArray(4096, 'x'));
    EXPECT_ANY_THROW(SharedDictionary::open(dir.file("garbage.sqlite")));
    QDir(dir.path()).mkpath("folder.sqlite");
    EXPECT_ANY_THROW(SharedDictionary::open(dir.file("folder.sqlite")));
    testsupport::writeFile(dir.file("plain"), "x");
    EXPECT_ANY_THROW(SharedDictionary::open(dir.file("plain/dictionary.sqlite")));
}

TEST_F(SharedDictionaryTest, PutMergesByFoldedTextWithinOneScope) {
    shared->put(DictionaryTerm{termId(1), "Cafe", {"Kaffe"}, std::nullopt}, at(1));
    const struct {
        const char* name;
        DictionaryTerm term;
        QUuid carrier;
    } cases[] = {
        {"same text folded, new id: merged", {termId(2), "café ", {"kaffe", "Cafè/Bar"}, std::nullopt}, termId(1)},
        {"same text in a scope: separate", {termId(3), "Cafe", {}, termId(9)}, termId(3)},
        {"other scope: separate", {termId(4), "CAFE", {}, termId(8)}, termId(4)},
    };
    for (const auto& c : cases) EXPECT_EQ(shared->put(c.term, at(2)), c.carrier) << c.name;

    const QList<Term> terms = shared->terms();
    ASSERT_EQ(terms.size(), 3);
    EXPECT_EQ(terms[0], (Term{termId(1), "Cafe", {"Kaffe", "Cafè/Bar"}, at(2), false, std::nullopt}));
    // The sibling reads our rows in the format: 16-byte ids, dates, compact JSON with "\/".
    const QStringList read = sibling({"check", path()}).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(read.contains(termId(1).toString(QUuid::WithoutBraces) + "|Cafe|['Kaffe', 'Cafè/Bar']|0|None")) << read.join('\n').toStdString();
    EXPECT_TRUE(read.contains(termId(3).toString(QUuid::WithoutBraces) + "|Cafe|[]|0|" + termId(9).toString(QUuid::WithoutBraces)));
    EXPECT_EQ(shared->writer().read([](sql::Connection& c) {
        return c.fetchValue<QString>(QStringLiteral("SELECT aliases FROM term WHERE term = 'Cafe' AND scopeId IS NULL"));
    }), QStringLiteral(R"(["Kaffe","Cafè\/Bar"])"));
}

TEST_F(SharedDictionaryTest, PutRevivesOverwritesOrRetiresItsOwnRow) {
    shared->put(DictionaryTerm{termId(1), "Atlas", {"Atlass"}, std::nullopt}, at(1));
    shared->put(DictionaryTerm{termId(2), "Borealis", {}, std::nullopt}, at(1));
    shared->deleteTerm(termId(2), at(2));
    shared->deleteTerm(termId(2), at(3));
    shared->deleteTerm(termId(7), at(3));
    EXPECT_EQ(shared->terms()[1], (Term{termId(2), "Borealis", {}, at(3), true, std::nullopt}));

    // A deleted row comes back with the library's text, aliases and scope.
    EXPECT_EQ(shared->put(DictionaryTerm{termId(2), "Nordlicht", {"Nord Licht"}, termId(9)}, at(4)), termId(2));
    EXPECT_EQ(shared->terms()[1], (Term{termId(2), "Nordlicht", {"Nord Licht"}, at(4), false, termId(9)}));
    // Renamed to another live term's spelling: that term takes the aliases, and the own row is
    // retired so that a pull does not bring the old spelling back.
    EXPECT_EQ(shared->put(DictionaryTerm{termId(2), "atlas", {"Adlas"}, std::nullopt}, at(5)), termId(1));
    const QList<Term> terms = shared->terms();
    EXPECT_EQ(terms[0], (Term{termId(1), "Atlas", {"Atlass", "Adlas"}, at(5), false, std::nullopt}));
    EXPECT_EQ(terms[1], (Term{termId(2), "Nordlicht", {"Nord Licht"}, at(5), true, termId(9)}));
}

TEST_F(SharedDictionaryTest, FillersScopesAndTheActiveMeeting) {
    shared->setFillers({" Äh ", "äh", "", "Halt"}, at(1));
    shared->setFillers({"äh", "sozusagen"}, at(2));
    using F = SharedDictionary::Filler;
    auto sorted = [&] {
        QList<F> fillers = shared->fillers();
        std::sort(fillers.begin(), fillers.end(), [](const F& a, const F& b) { return a.word < b.word; });
        return fillers;
    };
    EXPECT_EQ(sorted(), (QList<F>{{"halt", at(2), true}, {"sozusagen", at(2), false}, {"äh", at(1), false}}));
    shared->setFillers({"HALT"}, at(3));
    EXPECT_EQ(sorted(), (QList<F>{{"halt", at(3), false}, {"sozusagen", at(3), true}, {"äh", at(3), true}}));

    const QList<Scope> scopes{{termId(10), Scope::Kind::area, "Arbeit", std::nullopt},
                              {termId(11), Scope::Kind::project, "Messe", termId(10)}};
    shared->setScopes(scopes);
    shared->setScopes({scopes[1], scopes[0]});
    EXPECT_EQ(shared->scopes(), scopes);
    EXPECT_ANY_THROW(shared->setScopes({scopes[0], scopes[0]}));
    EXPECT_EQ(shared->scopes(), scopes);

    EXPECT_TRUE(shared->currentChain(at(0)).isEmpty());
    shared->setActiveMeeting({1, termId(11), termId(10), at(0), std::nullopt});
    EXPECT_EQ(shared->currentChain(at(59)), (QList<QUuid>{termId(11), termId(10)}));
    shared->setActiveMeeting({1, std::nullopt, termId(10), at(0), at(10)});
    EXPECT_EQ(shared->currentChain(at(10).addSecs(1800)), QList<QUuid>{termId(10)});
    EXPECT_TRUE(shared->currentChain(at(10, 1).addSecs(1800)).isEmpty());
    EXPECT_EQ(shared->writer().read([](sql::Connection& c) { return c.fetchValue<qint64>("SELECT count(*) FROM activeMeeting"); }), 1);
}

// Our writes wait while the sibling holds the write lock, instead of failing at once.
TEST_F(SharedDictionaryTest, AWriteWaitsForTheSiblingsLock) {
    QProcess holder;
    sibling({"hold", path(), "1"}, &holder);
    ASSERT_TRUE(holder.waitForReadyRead(20000));
    ASSERT_EQ(holder.readLine().trimmed(), "locked");
    EXPECT_NO_THROW(shared->put(DictionaryTerm{termId(1), "Atlas", {}, std::nullopt}, at(1)));
    holder.waitForFinished(20000);
    EXPECT_EQ(shared->terms().size(), 1);
}

// Both programs opening one fresh file at once: each migration runs exactly once.
TEST_F(SharedDictionaryTest, TwoProgramsOpeningAFreshFileMigrateItOnce) {
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        const QString fresh = dir.file(QStringLiteral("race/%1.sqlite").arg(round));
        QProcess other;
        sibling({"migrate", fresh}, &other);
        std::unique_ptr<SharedDictionary> ours;
        EXPECT_NO_THROW(ours = SharedDictionary::open(fresh));
        ASSERT_TRUE(other.waitForFinished(30000));
        EXPECT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
        if (ours) {
            EXPECT_EQ(ours->writer().read([](sql::Connection& c) {
                return c.fetchValue<qint64>("SELECT count(*) FROM schemaMigration");
            }), 2);
        }
    }
}

} // namespace
