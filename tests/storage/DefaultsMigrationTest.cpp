/*
 * Runs copyOnce on real INI files and reads the outcome back from disk. The fixture points
 * XDG_CONFIG_HOME at a temporary folder before a test body starts, so domainPath leads there and
 * not to the user's own settings. The tests write a source file, copy it into a QSettings in a
 * second temporary folder, then check the values, the marker key, the untouched source or the
 * access bits.
 */
#include "Storage/Database/DefaultsMigration.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using storage::DefaultsMigration;

const QString legacyDomain = QStringLiteral("de.kelto.veskara");

// Points the user's configuration location at a private folder for one test.
class DefaultsMigrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", previous_); }

    void writeLegacy(const QByteArray& ini) {
        QDir().mkpath(config.path() + "/kelto");
        QFile file(DefaultsMigration::domainPath(legacyDomain));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ini);
    }
    // A file that cannot be opened yields empty bytes, so the "missing domain" case can be
    // compared with value_or(QByteArray()) like the rest.
    QByteArray legacyBytes() {
        QFile file(DefaultsMigration::domainPath(legacyDomain));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    testsupport::TempDir config;
    testsupport::TempDir target;

private:
    QByteArray previous_;
};

TEST_F(DefaultsMigrationTest, LegacyDomainLivesInTheKeltoConfigFolder) {
    EXPECT_EQ(DefaultsMigration::domainPath(legacyDomain), config.path() + "/kelto/de.kelto.veskara.conf");
}

TEST_F(DefaultsMigrationTest, CopiesOnlyMissingKeysSetsTheMarkerAndNeverWritesTheLegacyDomain) {
    struct Case {
        const char* name;
        // No value means that no file is written at all; an empty array means a file of zero
        // bytes.
        std::optional<QByteArray> legacyIni;
        int copied;
        QMap<QString, QString> expected;
    };
    const Case cases[] = {
        {"A and B, target has B",
         QByteArray("[General]\nA=alpha\nB=legacy\n"),
         1,
         {{"A", "alpha"}, {"B", "mine"}}},
        {"keys in groups", QByteArray("[window]\nwidth=800\n"), 1, {{"B", "mine"}, {"window/width", "800"}}},
        {"missing domain", std::nullopt, 0, {{"B", "mine"}}},
        {"empty domain", QByteArray(), 0, {{"B", "mine"}}},
        {"malformed domain", QByteArray("[General\nA=alpha\n"), 0, {{"B", "mine"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // removeRecursively deletes the folder itself, hence the mkpath; without the wipe the
        // "missing domain" case would find the file of the case before it.
        QDir(config.path()).removeRecursively();
        QDir().mkpath(config.path());
        if (c.legacyIni) writeLegacy(*c.legacyIni);
        const QStringList filesBefore = QDir(config.path() + "/kelto").entryList(QDir::Files | QDir::Hidden);

        QSettings to(target.file(QString(c.name) + ".conf"), QSettings::IniFormat);
        // B exists before the copy, so the first case copies one key, A, and "legacy" does not
        // replace "mine".
        to.setValue("B", "mine");
        EXPECT_EQ(DefaultsMigration::copyOnce(legacyDomain, to), c.copied);

        // Read back from the file, as the next start would.
        QSettings reread(to.fileName(), QSettings::IniFormat);
        QMap<QString, QString> values;
        for (const QString& key : reread.allKeys())
            if (key != DefaultsMigration::marker) values.insert(key, reread.value(key).toString());
        EXPECT_EQ(values, c.expected);
        // The marker is set even when nothing was copied, so a missing or malformed source is not
        // tried again.
        EXPECT_TRUE(reread.value(DefaultsMigration::marker).toBool());
        EXPECT_EQ(legacyBytes(), c.legacyIni.value_or(QByteArray()));
        EXPECT_EQ(QDir(config.path() + "/kelto").entryList(QDir::Files | QDir::Hidden), filesBefore);
    }
}

TEST_F(DefaultsMigrationTest, RunsOnceUntilTheMarkerIsRemovedAndThenStillOverwritesNothing) {
    writeLegacy("[General]\nA=alpha\n");
    QSettings to(target.file("defaults.conf"), QSettings::IniFormat);
    ASSERT_EQ(DefaultsMigration::copyOnce(legacyDomain, to), 1);

    writeLegacy("[General]\nA=changed\nC=gamma\n");
    EXPECT_EQ(DefaultsMigration::copyOnce(legacyDomain, to), 0);
    EXPECT_FALSE(to.contains("C"));

    to.remove(DefaultsMigration::marker);
    // A is present and C is missing, so the count is 1, and "changed" does not reach A.
    EXPECT_EQ(DefaultsMigration::copyOnce(legacyDomain, to), 1);
    EXPECT_EQ(to.value("A").toString(), "alpha");
    EXPECT_EQ(to.value("C").toString(), "gamma");
}

// The copy may be the first write of the application's defaults: they come out owner-only.
TEST_F(DefaultsMigrationTest, TheTargetItCreatesIsOwnerOnly) {
    writeLegacy("[General]\nA=alpha\n");
    // Under this umask plain creation would leave group and others read access, so the 0600 and
    // 0700 below cannot come from the environment.
    const mode_t previous = ::umask(022);
    QSettings to(target.file("kelto/veskara.conf"), QSettings::IniFormat);
    EXPECT_EQ(DefaultsMigration::copyOnce(legacyDomain, to), 1);
    ::umask(previous);
    struct stat file {}, folder {};
    ASSERT_EQ(::stat(QFile::encodeName(to.fileName()).constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(target.file("kelto")).constData(), &folder), 0);
    EXPECT_EQ(file.st_mode & 07777, mode_t(0600));
    EXPECT_EQ(folder.st_mode & 07777, mode_t(0700));
}

} // namespace
