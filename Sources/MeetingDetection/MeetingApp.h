#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace meetingdetection {

// A known meeting application or browser, by display name and bundle identifiers. The identifiers
// are the macOS-style names the rest of the system keys on; on Linux a process is mapped to one
// through `linuxIdentities()`.
struct MeetingApp {
    QString name;
    QStringList bundleIDs;

    // The identifier itself, or one of an auxiliary process ("<id>." followed by anything).
    bool matches(const QString& bundleID) const;
    bool operator==(const MeetingApp&) const = default;

    static const QList<MeetingApp>& known();
    static std::optional<MeetingApp> meetingApp(const QString& bundleID, const QList<MeetingApp>& among);
};

size_t qHash(const MeetingApp& app, size_t seed = 0);

// How a Linux process shows which application it is: its Flatpak application id, or the name of
// its executable.
struct LinuxIdentity {
    QString bundleID;
    QStringList flatpakIDs;
    QStringList executables;
};

const QList<LinuxIdentity>& linuxIdentities();

// The bundle identifier of a Linux process: by its Flatpak id first (exact), else by the file name
// of its executable (exact, case-sensitive). Nothing for a process we do not know.
std::optional<QString> bundleIDOfProcess(const QString& flatpakID, const QString& executablePath);

// The bundle identifier of a running process, read from /proc: its Flatpak id from
// /proc/<pid>/root/.flatpak-info, else the file name of its executable.
std::optional<QString> bundleIDOfPid(qint64 pid, const QString& procRoot = QStringLiteral("/proc"));

} // namespace meetingdetection
