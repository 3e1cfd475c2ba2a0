/*
 * Checks how a running program is recognised as a meeting application. On Linux a Flatpak name or
 * an executable path is first turned into a bundle ID, and that ID is then looked up in a list of
 * applications, where the first match wins. The process test builds its own small tree in place of
 * /proc, so it depends on no running program.
 */
#include "MeetingDetection/MeetingApp.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using meetingdetection::MeetingApp;

namespace {

// An ID matches an entry when it is equal or goes on after a dot: teams2.helper belongs to Teams,
// teamsx does not. Case counts, and us.zoom is too short for us.zoom.xos.
TEST(MeetingApps, MatchingAndLookup) {
    const std::pair<const char*, const char*> cases[] = {
        {"com.microsoft.teams2", "Microsoft Teams"},
        {"com.microsoft.teams", "Microsoft Teams"},
        {"com.microsoft.teams2.helper", "Microsoft Teams"},
        {"com.microsoft.teamsx", nullptr},
        {"us.zoom.xos", "Zoom"},
        {"us.zoom.xos.Helper", "Zoom"},
        {"us.zoom", nullptr},
        {"Cisco-Systems.Spark", "Webex"},
        {"com.apple.WebKit.GPU", "Safari"},
        {"com.google.chrome", nullptr},
        {"org.mozilla.firefox", "Firefox"},
        {"", nullptr},
    };
    for (const auto& [id, name] : cases) {
        const std::optional<MeetingApp> app = MeetingApp::meetingApp(QString::fromUtf8(id), MeetingApp::known());
        EXPECT_EQ(app ? app->name : QString(), name ? QString::fromUtf8(name) : QString()) << id;
    }
    // Adding or removing a known application has to change this count as well.
    EXPECT_EQ(MeetingApp::known().size(), 13);
    EXPECT_FALSE(MeetingApp::meetingApp(u"us.zoom.xos"_qs, {}));
    // The list order decides between two applications that both match.
    const QList<MeetingApp> overlapping = {{u"A"_qs, {u"x.y"_qs}}, {u"B"_qs, {u"x.y.z"_qs}}};
    // The second entry equals the ID, the first is only its beginning, yet the first is returned;
    // a narrower entry therefore has to stand before a wider one.
    EXPECT_EQ(MeetingApp::meetingApp(u"x.y.z"_qs, overlapping)->name, u"A"_qs);
}

// The IDs are compared as a list, order included, and equal values must give equal hashes.
TEST(MeetingApps, EqualityAndHash) {
    const MeetingApp a{u"Zoom"_qs, {u"a"_qs, u"b"_qs}};
    const MeetingApp reordered{u"Zoom"_qs, {u"b"_qs, u"a"_qs}};
    EXPECT_FALSE(a == reordered);
    EXPECT_EQ(qHash(a), qHash(MeetingApp(a)));
}

TEST(MeetingApps, LinuxProcesses) {
    using meetingdetection::bundleIDOfProcess;
    // The Flatpak name decides before the path does; if it is unknown, as with the calculator
    // below, the path is tried.
    EXPECT_EQ(bundleIDOfProcess(u"com.github.IsmaelMartinez.teams_for_linux"_qs, u"/app/bin/whatever"_qs),
              u"com.microsoft.teams2"_qs);
    EXPECT_EQ(bundleIDOfProcess({}, u"/opt/google/chrome/chrome"_qs), u"com.google.Chrome"_qs);
    EXPECT_EQ(bundleIDOfProcess({}, u"/usr/lib/firefox-esr/firefox-esr"_qs), u"org.mozilla.firefox"_qs);
    EXPECT_EQ(bundleIDOfProcess(u"org.gnome.Calculator"_qs, u"/opt/zoom/zoom"_qs), u"us.zoom.xos"_qs);
    EXPECT_FALSE(bundleIDOfProcess({}, u"/usr/bin/Chrome"_qs));
    EXPECT_FALSE(bundleIDOfProcess({}, {}));
    // Every identity names a known application.
    for (const auto& identity : meetingdetection::linuxIdentities())
        EXPECT_TRUE(MeetingApp::meetingApp(identity.bundleID, MeetingApp::known())) << identity.bundleID.toStdString();

    // A process tree laid out as /proc shows it: a Flatpak's info file, else the executable link.
    testsupport::TempDir proc;
    QDir(proc.path()).mkpath(u"42/root"_qs);
    testsupport::writeFile(proc.file(u"42/root/.flatpak-info"_qs), "[Application]\nname=us.zoom.Zoom\nruntime=x\n");
    QDir(proc.path()).mkpath(u"43"_qs);
    // The test does not create the link's target, so the answer must come from the path that the
    // link holds.
    QFile::link(u"/usr/bin/firefox-esr"_qs, proc.file(u"43/exe"_qs));
    EXPECT_EQ(meetingdetection::bundleIDOfPid(42, proc.path()), u"us.zoom.xos"_qs);
    EXPECT_EQ(meetingdetection::bundleIDOfPid(43, proc.path()), u"org.mozilla.firefox"_qs);
    // There is no directory for 44, and a process that cannot be looked up gives no ID.
    EXPECT_FALSE(meetingdetection::bundleIDOfPid(44, proc.path()));
}

} // namespace
