#include "App/Sources/Shell/AutostartLoginItem.h"

#include "TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

using app::AutostartLoginItem;
using Status = keltoui::LoginItemService::Status;

class AutostartLoginItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = dir.file("bin dir/veskara");
        QDir().mkpath(dir.file("bin dir"));
        testsupport::writeFile(program, "#!/bin/sh\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString entry() const { return dir.file("autostart/veskara.desktop"); }
    // desktop-file-validate's complaints, empty when it has none.
    static QString validate(const QString& file) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start("desktop-file-validate", {file});
        process.waitForFinished(30000);
        const QString output = QString::fromUtf8(process.readAll()).trimmed();
        return process.exitCode() == 0 ? output
                                       : QStringLiteral("exit %1: %2").arg(process.exitCode()).arg(output);
    }

    testsupport::TempDir dir;
    QString program;
};

TEST_F(AutostartLoginItemTest, TheEntryAppearsValidatesAndDisappears) {
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";
    AutostartLoginItem item(program, dir.file("autostart"));
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_EQ(item.registerItem(), std::nullopt);
    ASSERT_TRUE(QFile::exists(entry()));
    EXPECT_EQ(validate(entry()), QString());
    QFile file(entry());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\nExec=\"" + program.toUtf8() + "\"\n"));
    EXPECT_EQ(item.status(), Status::enabled);

    EXPECT_EQ(item.unregisterItem(), std::nullopt);
    EXPECT_FALSE(QFile::exists(entry()));
    EXPECT_EQ(item.status(), Status::notRegistered);
    EXPECT_EQ(item.unregisterItem(), std::nullopt); // nothing left to remove is no failure
}

// The desktop's own settings switch an entry off by editing it; it then counts as off, and switching
// it on here writes it anew.
TEST_F(AutostartLoginItemTest, AnEntrySwitchedOffByTheDesktopCountsAsOff) {
    AutostartLoginItem item(program, dir.file("autostart"));
    for (const char* line : {"Hidden=true", "X-GNOME-Autostart-enabled=false"}) {
        SCOPED_TRACE(line);
        ASSERT_EQ(item.registerItem(), std::nullopt);
        QFile file(entry());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(line) + "\n");
        file.close();
        EXPECT_EQ(item.status(), Status::notRegistered);
        QFile::remove(entry());
        ASSERT_EQ(item.registerItem(), std::nullopt);
        EXPECT_EQ(item.status(), Status::enabled);
        QFile::remove(entry());
    }
}

TEST_F(AutostartLoginItemTest, FailuresAreDescribed) {
    // No folder can be made where a file stands.
    testsupport::writeFile(dir.file("blocked"));
    AutostartLoginItem blocked(program, dir.file("blocked/autostart"));
    const auto error = blocked.registerItem();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_EQ(blocked.status(), Status::notRegistered);

    const QString odd = dir.file("100%/veskara");
    AutostartLoginItem unfit(odd, dir.file("autostart"));
    EXPECT_EQ(unfit.registerItem(),
              QString("Der Pfad des Programms enthält Zeichen, die kein Starteintrag tragen kann."));
    EXPECT_FALSE(QFile::exists(entry()));

    EXPECT_EQ(AutostartLoginItem(dir.file("gone"), dir.file("autostart")).status(), Status::notFound);
}

} // namespace
