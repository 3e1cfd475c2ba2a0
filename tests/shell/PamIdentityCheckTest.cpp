#include "KeltoUI/Shell/PamIdentityCheck.h"

#include "KeltoUI/Shell/AppLock.h"
#include "LogCapture.h"
#include "Support/Clock.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace keltoui;
using namespace std::chrono_literals;
using Outcome = IdentityCheck::Outcome;

namespace {

// PAM's modules live in the architecture's library folder.
bool moduleInstalled(const QString& module) {
    for (const QString& arch : QDir(QStringLiteral("/usr/lib")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (QFile::exists(QStringLiteral("/usr/lib/%1/security/%2").arg(arch, module))) return true;
    return false;
}

// A PAM service folder of the test's own, read through pam_start_confdir: the system's files are
// neither read nor changed. The stack has the shape of Debian's common-auth, with pam_exec handing
// the typed password to cmp, which compares it with a file, in place of pam_unix.
class PamTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* module : {"pam_exec.so", "pam_succeed_if.so", "pam_deny.so", "pam_permit.so"})
            if (!moduleInstalled(QString::fromLatin1(module)))
                GTEST_SKIP() << module << " is missing (Debian package libpam-modules)";
        user = PamIdentityCheck::currentUser();
        ASSERT_FALSE(user.isEmpty());
    }
    void service(const QString& name, const QByteArray& password, const QString& stackUser = {}) {
        testsupport::writeFile(dir.file("expected"), password);
        const QString text =
            QStringLiteral("auth requisite pam_succeed_if.so quiet user = %1\n"
                           "auth [success=1 default=ignore] pam_exec.so quiet expose_authtok %2 -s - %3\n"
                           "auth requisite pam_deny.so\n"
                           "auth required pam_permit.so\n")
                .arg(stackUser.isEmpty() ? user : stackUser, QStandardPaths::findExecutable("cmp"),
                     dir.file("expected"));
        testsupport::writeFile(dir.file(name), text.toUtf8());
    }
    Outcome authenticate(const QString& name, QByteArray password) {
        return PamIdentityCheck::authenticate(name, user, password, dir.path());
    }
    PamIdentityCheck check(QStringList services = {"veskara", "login"}) {
        return PamIdentityCheck(PamIdentityCheck::Config{dir.path(), services, {}});
    }

    testsupport::TempDir dir;
    QString user;
};

TEST_F(PamTest, TheOwnPasswordConfirmsAndAnyOtherIsRefused) {
    const QByteArray password = QStringLiteral("Grüße aus Köln, 42!").toUtf8();
    service("veskara", password);
    EXPECT_EQ(authenticate("veskara", password), Outcome::confirmed);
    const QByteArray wrong[] = {"", "Grüße aus Köln, 42", QStringLiteral("grüße aus köln, 42!").toUtf8(),
                                password + " "};
    for (const QByteArray& typed : wrong)
        EXPECT_EQ(authenticate("veskara", typed), Outcome::refused) << typed.toStdString();
}

// The service file the set-up installs runs the system's own stack (PAM reads includes from
// /etc/pam.d whatever the service folder): a wrong password is refused there, not an error.
TEST_F(PamTest, TheInstalledServiceFileRunsTheSystemsStack) {
    if (!QFile::exists("/etc/pam.d/common-auth")) GTEST_SKIP() << "the system has no /etc/pam.d/common-auth";
    QFile shipped(QStringLiteral(VESKARA_TEST_SOURCE_DIR "/../App/pam/veskara"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    testsupport::writeFile(dir.file("veskara"), shipped.readAll());
    EXPECT_EQ(check().service(), "veskara");
    EXPECT_EQ(authenticate("veskara", "not the password of anyone 7c1e"), Outcome::refused);
}

TEST_F(PamTest, TheCheckIsForTheUserWhoRunsTheProgram) {
    service("veskara", "geheim", "somebody-else");
    EXPECT_EQ(authenticate("veskara", "geheim"), Outcome::refused);
}

TEST_F(PamTest, AStackThatCannotRunIsNoRefusal) {
    testsupport::writeFile(dir.file("veskara"), "auth required pam_exec.so quiet /bin/false\n");
    EXPECT_EQ(authenticate("veskara", "geheim"), Outcome::unavailable);
}

TEST_F(PamTest, TheServiceFileIsVeskaraElseLogin) {
    EXPECT_FALSE(check().canEvaluate());
    EXPECT_EQ(check().service(), QString());
    service("login", "x");
    EXPECT_EQ(check().service(), "login");
    EXPECT_TRUE(check().canEvaluate());
    service("veskara", "x");
    EXPECT_EQ(check().service(), "veskara");
}

// The lock over the real check: the texts, the growing delay on the lock's clock, and nothing of
// what was typed in any log line.
TEST_F(PamTest, TheLockUnlocksWithThePasswordAndLogsNothingTyped) {
    LogCapture log;
    const QByteArray password = "Kennwort-7f3a9c";
    const QByteArray wrong = "Falsch-b81e22";
    service("veskara", password);
    PamIdentityCheck pam = check();
    testsupport::TempDir settingsDir;
    QSettings settings(settingsDir.file("veskara.conf"), QSettings::IniFormat);
    settings.setValue("appLock.enabled", true);
    support::ManualClock clock;
    AppLock lock(settings, pam, clock);
    ASSERT_TRUE(lock.isLocked());

    lock.unlock();
    ASSERT_TRUE(lock.awaitingPassword());
    lock.submitPassword(QString::fromUtf8(wrong));
    // The refusal is answered only after its delay.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return clock.pendingCount() == 1; }));
    EXPECT_TRUE(lock.isAuthenticating());
    clock.advance(1s);
    EXPECT_FALSE(lock.isAuthenticating());
    EXPECT_TRUE(lock.isLocked());
    EXPECT_EQ(lock.failureText(), "Entsperren hat nicht geklappt. Versuch es noch einmal.");

    lock.unlock();
    lock.submitPassword(QString::fromUtf8(password));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !lock.isAuthenticating(); }));
    EXPECT_FALSE(lock.isLocked());
    EXPECT_FALSE(lock.hasFailure());

    // Without any service file the check cannot run and says so.
    QFile::remove(dir.file("veskara"));
    lock.lock();
    lock.unlock();
    EXPECT_FALSE(lock.awaitingPassword());
    EXPECT_EQ(lock.failureText(), "Dieses Gerät kann die Identität gerade nicht prüfen.");

    const QString lines = log.all();
    EXPECT_TRUE(lines.contains("identity check refused")) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QString::fromUtf8(password)));
    EXPECT_FALSE(lines.contains(QString::fromUtf8(wrong)));
}

} // namespace
