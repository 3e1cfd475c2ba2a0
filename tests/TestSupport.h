#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <ostream>

namespace testsupport {

// Sanitizer builds run several times slower and hold freed memory back for a while: a bound on
// time or memory that catches a fault in an ordinary build is multiplied by this there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int sanitizerScale = 4;
#else
inline constexpr int sanitizerScale = 1;
#endif

// A private temporary folder for one test (0700), removed afterwards.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

// Writes `bytes` into a new or emptied file at `path`; fails the test when it cannot.
void writeFile(const QString& path, const QByteArray& bytes = "x");

// Every name in `folder`, hidden and special files included, sorted by name.
QStringList entries(const QString& folder);

// The file names of the shared objects this process has mapped now.
QStringList mappedLibraries();
// Whether one of `libraries` has a file name that starts with `prefix`.
bool mapped(const QStringList& libraries, const QString& prefix);

// Runs the Qt event loop until `done` holds; returns whether it does. Events wake it at once;
// `timeoutMs` only bounds a test that would otherwise hang (a loaded machine may need much of it).
bool processEventsUntil(const std::function<bool()>& done, int timeoutMs = 60000);

// Runs a program and returns its standard output; fails the test (and returns nothing) when it
// cannot start or exits non-zero.
struct ProcessResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};
ProcessResult run(const QString& program, const QStringList& arguments, const QByteArray& input = {});

// Runs the test `test` ("Suite.Name") of this test program in a copy of the program that lies
// outside the build tree, as an installed program whose modules went missing would, with the
// environment variable "VESKARA_TEST_WITHOUT_MODULES" set to `value`; its result (a failure of
// its own fails the test).
ProcessResult runWithoutModules(const char* test, const QString& value);
// Whether this process is such a copy; the value given.
inline bool withoutModules() { return qEnvironmentVariableIsSet("VESKARA_TEST_WITHOUT_MODULES"); }

// The python3 that independent-oracle scripts run with.
QString python();

// Starts a stand-in script under python() that prints "PORT <n>" once it listens on 127.0.0.1 and
// returns that port; 0 with `error` set when it does not start or names no port.
int startStandIn(QProcess& process, const QStringList& scriptAndArguments, const QString& name, QString* error);
// Ends a stand-in: its input closes, which ends it; killed after 3 s.
void endStandIn(QProcess& process);

} // namespace testsupport

// Readable QString values in GoogleTest failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
