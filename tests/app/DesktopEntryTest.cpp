#include "App/Sources/Shell/DesktopEntry.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using app::DesktopEntry;

// Program paths with the characters an Exec line must quote or escape.
const char* const programs[] = {
    "/usr/bin/veskara",
    "/opt/My Apps/veskara",
    "/home/ada/it's/veskara",
    "/home/ada/$HOME & co/veskara",
    "/home/ada/\"quoted\"/veskara",
    "/home/ada/back\\slash/veskara",
    "/home/ada/(neu) #1 ~ <a|b> ; *?/veskara",
    "/home/ada/Überall`tick`/veskara",
};

QString validate(const QString& file) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("desktop-file-validate"), {file});
    if (!process.waitForFinished(30000)) return QStringLiteral("desktop-file-validate does not finish");
    const QString output = QString::fromUtf8(process.readAll()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !output.isEmpty())
        return output.isEmpty() ? QStringLiteral("exit code %1").arg(process.exitCode()) : output;
    return {};
}

class DesktopEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
            GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
    }
    testsupport::TempDir dir;
};

TEST_F(DesktopEntryTest, TheEntryValidatesForEveryProgramPath) {
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        const QString folder = dir.file(QString::number(qHash(QString::fromUtf8(program))));
        ASSERT_TRUE(DesktopEntry::install(QString::fromUtf8(program), folder));
        const QString file = folder + "/veskara.desktop";
        EXPECT_EQ(validate(file), QString());
        QFile entry(file);
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        const QByteArray text = entry.readAll();
        EXPECT_TRUE(text.contains("\nMimeType=x-scheme-handler/veskara;\n"));
        EXPECT_TRUE(text.contains(" %u\n"));
    }
}

// GLib's launcher, not our reading of the desktop entry format, decides what the Exec line runs: it must
// start exactly our program, with the link as its one argument.
TEST_F(DesktopEntryTest, TheDesktopStartsTheProgramWithTheLink) {
    if (QStandardPaths::findExecutable("gio").isEmpty())
        GTEST_SKIP() << "gio is not installed (libglib2.0-bin)";
    const QString folder = dir.file("My $Apps/it's \"quoted\" \\ `here` (1) & ~x");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + "/veskara";
    const QString received = dir.file("arguments");
    {
        QFile script(program);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$VESKARA_ARGS\"\n");
    }
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(DesktopEntry::install(program, dir.file("applications")));

    const QString link = QStringLiteral("veskara://login?t=abc-DEF_123");
    QProcess gio;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VESKARA_ARGS", received);
    gio.setProcessEnvironment(environment);
    gio.setProcessChannelMode(QProcess::MergedChannels);
    gio.start("gio", {"launch", dir.file("applications/veskara.desktop"), link});
    ASSERT_TRUE(gio.waitForFinished(30000));
    EXPECT_EQ(gio.exitCode(), 0) << gio.readAll().toStdString();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return QFileInfo(received).size() > 0; }));
    QFile arguments(received);
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()), link + "\n");
}

TEST_F(DesktopEntryTest, InstallWritesOnlyChangesAndRefusesControlCharacters) {
    const QString folder = dir.file("applications");
    ASSERT_TRUE(DesktopEntry::install("/usr/bin/veskara", folder));
    const QString file = folder + "/veskara.desktop";
    // update-desktop-database, an independent reader, files the scheme under our entry.
    if (!QStandardPaths::findExecutable("update-desktop-database").isEmpty()) {
        EXPECT_TRUE(testsupport::processEventsUntil([&] {
            QFile cache(folder + "/mimeinfo.cache");
            return cache.open(QIODevice::ReadOnly) &&
                   cache.readAll().contains("x-scheme-handler/veskara=veskara.desktop;");
        }));
    }
    // The same entry again is not written again.
    const QDateTime earlier = QFileInfo(file).lastModified().addSecs(-60);
    {
        QFile entry(file);
        ASSERT_TRUE(entry.open(QIODevice::ReadWrite));
        ASSERT_TRUE(entry.setFileTime(earlier, QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(DesktopEntry::install("/usr/bin/veskara", folder));
    EXPECT_EQ(QFileInfo(file).lastModified(), earlier);
    ASSERT_TRUE(DesktopEntry::install("/opt/veskara/veskara", folder));
    EXPECT_NE(QFileInfo(file).lastModified(), earlier);

    // Paths no Exec line carries to every desktop: no entry rather than a broken one.
    for (const char* program : {"/opt/vesk\nara", "/opt/tab\there", "/opt/100%/veskara"}) {
        const QString other = dir.file("other");
        EXPECT_FALSE(DesktopEntry::install(program, other)) << program;
        EXPECT_FALSE(QFile::exists(other + "/veskara.desktop")) << program;
    }
}

} // namespace
