/*
 * Checks that AppSettings::setUp leads a default-constructed QSettings to one fixed file and keeps
 * that file and its folder owner-only, both for new files and for ones already there. The fixture
 * redirects the home and configuration locations to a temporary folder before each test and puts
 * the process-wide state back afterwards. setUp has to run before the QSettings objects under test
 * are built, since they take their location from what is set at that moment.
 */
#include "Storage/Database/AppSettings.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using storage::AppSettings;

// A failed stat gives mode_t(-1), whose bits lie outside the 07777 mask, so a missing file never
// matches an expected mode.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return mode_t(-1);
    return info.st_mode & 07777;
}

// A private home with its configuration location, the usual umask 022, and the application names
// as they were before.
class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Under umask 022 a plainly created file gets 0644 and a folder 0755, so the owner-only
        // modes expected below cannot come from the environment by chance.
        previousUmask_ = ::umask(022);
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"})
            previousEnvironment_.append({name, qgetenv(name)});
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", config().toUtf8());
        // QSettings keeps the location it found first; point it here too.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config());
        // The application names belong to the whole process, so they are saved here and restored
        // in TearDown for tests that run later.
        previousOrganization_ = QCoreApplication::organizationName();
        previousApplication_ = QCoreApplication::applicationName();
    }
    void TearDown() override {
        ::umask(previousUmask_);
        for (const auto& [name, value] : previousEnvironment_)
            qputenv(name, value);
        QCoreApplication::setOrganizationName(previousOrganization_);
        QCoreApplication::setApplicationName(previousApplication_);
    }

    QString config() const { return home.path() + "/.config"; }
    QString folder() const { return config() + "/kelto"; }
    QString file() const { return folder() + "/veskara.conf"; }

    testsupport::TempDir home;

private:
    mode_t previousUmask_ = 022;
    QList<std::pair<const char*, QByteArray>> previousEnvironment_;
    QString previousOrganization_;
    QString previousApplication_;
};

TEST_F(AppSettingsTest, TheSettingsFileIsOwnerOnlyInTheKeltoFolderAfterEverySave) {
    AppSettings::setUp();
    // The first pass creates the file and the second saves over it, because a save may replace the
    // file and so lose its mode.
    for (const QString& value : {QStringLiteral("https://api-test.halvorex.app"), QStringLiteral("x")}) {
        QSettings settings;
        settings.setValue("HalvorexAPIBase", value);
        // Writes at once; without it the value could still be only in memory when the file is
        // examined below.
        settings.sync();
        ASSERT_EQ(settings.status(), QSettings::NoError);
        EXPECT_EQ(settings.fileName(), file());
        EXPECT_EQ(modeOf(file()), mode_t(0600));
        EXPECT_EQ(modeOf(folder()), mode_t(0700));
        // Reads by explicit path and format, so the value is found in this very file without
        // relying on the application names.
        EXPECT_EQ(QSettings(file(), QSettings::IniFormat).value("HalvorexAPIBase"), value);
    }
}

// What an earlier start left with the umask's modes is tightened and kept.
TEST_F(AppSettingsTest, AnExistingFolderAndFileAreTightenedAndKeepTheirSettings) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    {
        QFile existing(file());
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("[General]\nHalvorexAPIAllowLoopback=true\n");
    }
    // Confirms the starting point: 0666 without the bits of umask 022 is 0644.
    ASSERT_EQ(modeOf(file()), mode_t(0644));

    AppSettings::setUp();
    // Checked before this test builds any QSettings, so setUp itself must have tightened the
    // modes.
    EXPECT_EQ(modeOf(file()), mode_t(0600));
    EXPECT_EQ(modeOf(folder()), mode_t(0700));
    QSettings settings;
    EXPECT_EQ(settings.value("HalvorexAPIAllowLoopback").toString(), "true");
    settings.setValue("shareFooter", false);
    settings.sync();
    // The later save has to keep the tightened mode too, not just setUp.
    EXPECT_EQ(modeOf(file()), mode_t(0600));
}

} // namespace
