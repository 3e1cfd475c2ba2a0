#include "TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace testsupport {

TempDir::TempDir() : dir_(QDir::tempPath() + "/veskara-test-XXXXXX") {
    // A test without a folder of its own would write, and remove, relative to "/" or the working
    // folder: it stops here instead.
    if (!dir_.isValid()) {
        std::fprintf(stderr, "no temporary folder: %s\n", qPrintable(dir_.errorString()));
        std::abort();
    }
    QFile::setPermissions(dir_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QStringList mappedLibraries() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    QStringList names;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.lastIndexOf('/');
        if (slash >= 0) names.append(QString::fromUtf8(line.mid(slash + 1)));
    }
    names.removeDuplicates();
    return names;
}

bool mapped(const QStringList& libraries, const QString& prefix) {
    return std::any_of(libraries.cbegin(), libraries.cend(), [&](const QString& name) { return name.startsWith(prefix); });
}

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs) {
    // Returns as soon as the condition holds; the deadline only bounds a broken test.
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

ProcessResult run(const QString& program, const QStringList& arguments, const QByteArray& input) {
    QProcess process;
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForStarted()) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return result;
    }
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    process.waitForFinished(120000);
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (process.exitStatus() != QProcess::NormalExit || result.exitCode != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << result.err.toStdString();
    return result;
}

ProcessResult runWithoutModules(const char* test, const QString& value) {
    static TempDir folder; // the copy is made once per process and goes with it
    const QString copy = folder.file(QStringLiteral("copy-%1").arg(QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName()));
    if (!QFileInfo::exists(copy) && !QFile::copy(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")), copy)) {
        ADD_FAILURE() << "cannot copy the test program";
        return {};
    }
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VESKARA_TEST_WITHOUT_MODULES"), value);
    process.setProcessEnvironment(environment);
    process.start(copy, {QStringLiteral("--gtest_filter=%1").arg(QLatin1String(test))});
    ProcessResult result;
    if (!process.waitForStarted() || !process.waitForFinished(120000)) {
        ADD_FAILURE() << "the copy did not run " << test;
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    if (result.exitCode != 0 || !result.out.contains("[  PASSED  ] 1 test"))
        ADD_FAILURE() << test << " failed without modules:\n" << result.out.toStdString() << result.err.toStdString();
    return result;
}

QString python() {
    const QString system = QStringLiteral("/usr/bin/python3");
    if (QFile::exists(system)) return system;
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

int startStandIn(QProcess& process, const QStringList& scriptAndArguments, const QString& name, QString* error) {
    process.setProgram(python());
    process.setArguments(scriptAndArguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    if (!process.waitForStarted(10000)) {
        *error = name + QStringLiteral(" does not start");
        return 0;
    }
    // The line may already be buffered before we start waiting for more.
    while (process.canReadLine() || process.waitForReadyRead(20000)) {
        if (!process.canReadLine()) continue;
        const QByteArray line = process.readLine().trimmed();
        if (line.startsWith("PORT ")) return line.mid(5).toInt();
    }
    *error = name + QStringLiteral(" gave no port");
    return 0;
}

void endStandIn(QProcess& process) {
    process.closeWriteChannel();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

} // namespace testsupport
