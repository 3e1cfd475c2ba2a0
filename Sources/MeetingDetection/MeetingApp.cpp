#include "MeetingDetection/MeetingApp.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace meetingdetection {

bool MeetingApp::matches(const QString& bundleID) const {
    for (const QString& id : bundleIDs) {
        if (bundleID == id || (bundleID.size() > id.size() && bundleID.startsWith(id) && bundleID.at(id.size()) == u'.'))
            return true;
    }
    return false;
}

const QList<MeetingApp>& MeetingApp::known() {
    static const QList<MeetingApp> apps = {
        {u"Microsoft Teams"_qs, {u"com.microsoft.teams2"_qs, u"com.microsoft.teams"_qs}},
        {u"Zoom"_qs, {u"us.zoom.xos"_qs}},
        {u"Webex"_qs, {u"com.cisco.webexmeetingsapp"_qs, u"Cisco-Systems.Spark"_qs}},
        {u"FaceTime"_qs, {u"com.apple.FaceTime"_qs}},
        {u"Slack"_qs, {u"com.tinyspeck.slackmacgap"_qs}},
        {u"Discord"_qs, {u"com.hnc.Discord"_qs}},
        {u"WhatsApp"_qs, {u"net.whatsapp.WhatsApp"_qs}},
        {u"Google Chrome"_qs, {u"com.google.Chrome"_qs}},
        {u"Brave"_qs, {u"com.brave.Browser"_qs}},
        {u"Microsoft Edge"_qs, {u"com.microsoft.edgemac"_qs}},
        {u"Arc"_qs, {u"company.thebrowser.Browser"_qs}},
        {u"Firefox"_qs, {u"org.mozilla.firefox"_qs}},
        {u"Safari"_qs, {u"com.apple.Safari"_qs, u"com.apple.WebKit.GPU"_qs}},
    };
    return apps;
}

std::optional<MeetingApp> MeetingApp::meetingApp(const QString& bundleID, const QList<MeetingApp>& among) {
    for (const MeetingApp& app : among) {
        if (app.matches(bundleID))
            return app;
    }
    return std::nullopt;
}

size_t qHash(const MeetingApp& app, size_t seed) {
    seed = qHashMulti(seed, app.name, app.bundleIDs.size());
    for (const QString& id : app.bundleIDs)
        seed = qHashMulti(seed, id);
    return seed;
}

const QList<LinuxIdentity>& linuxIdentities() {
    static const QList<LinuxIdentity> identities = {
        {u"com.microsoft.teams2"_qs,
         {u"com.github.IsmaelMartinez.teams_for_linux"_qs},
         {u"teams-for-linux"_qs, u"teams"_qs}},
        {u"us.zoom.xos"_qs, {u"us.zoom.Zoom"_qs}, {u"zoom"_qs, u"ZoomLauncher"_qs, u"ZoomWebviewHost"_qs}},
        {u"com.cisco.webexmeetingsapp"_qs, {}, {u"CiscoCollabHost"_qs, u"webex"_qs}},
        {u"com.tinyspeck.slackmacgap"_qs, {u"com.slack.Slack"_qs}, {u"slack"_qs}},
        {u"com.hnc.Discord"_qs, {u"com.discordapp.Discord"_qs}, {u"Discord"_qs, u"discord"_qs}},
        {u"net.whatsapp.WhatsApp"_qs, {u"io.github.mimbrero.WhatsAppDesktop"_qs}, {u"whatsapp-for-linux"_qs}},
        {u"com.google.Chrome"_qs,
         {u"com.google.Chrome"_qs},
         {u"chrome"_qs, u"google-chrome"_qs, u"google-chrome-stable"_qs}},
        {u"com.brave.Browser"_qs, {u"com.brave.Browser"_qs}, {u"brave"_qs, u"brave-browser"_qs}},
        {u"com.microsoft.edgemac"_qs, {u"com.microsoft.Edge"_qs}, {u"msedge"_qs, u"microsoft-edge"_qs}},
        {u"org.mozilla.firefox"_qs, {u"org.mozilla.firefox"_qs}, {u"firefox"_qs, u"firefox-esr"_qs, u"firefox-bin"_qs}},
    };
    return identities;
}

std::optional<QString> bundleIDOfProcess(const QString& flatpakID, const QString& executablePath) {
    if (!flatpakID.isEmpty()) {
        for (const LinuxIdentity& identity : linuxIdentities()) {
            if (identity.flatpakIDs.contains(flatpakID))
                return identity.bundleID;
        }
    }
    const QString executable = QFileInfo(executablePath).fileName();
    if (executable.isEmpty())
        return std::nullopt;
    for (const LinuxIdentity& identity : linuxIdentities()) {
        if (identity.executables.contains(executable))
            return identity.bundleID;
    }
    return std::nullopt;
}

std::optional<QString> bundleIDOfPid(qint64 pid, const QString& procRoot) {
    if (pid <= 0)
        return std::nullopt;
    const QString base = procRoot + u'/' + QString::number(pid);
    QString flatpakID;
    QFile info(base + u"/root/.flatpak-info"_qs);
    if (info.open(QIODevice::ReadOnly)) {
        // A small key file: "[Application]" then "name=<id>".
        bool inApplication = false;
        for (const QByteArray& rawLine : info.read(64 * 1024).split('\n')) {
            const QByteArray line = rawLine.trimmed();
            if (line.startsWith('['))
                inApplication = line == "[Application]";
            else if (inApplication && line.startsWith("name="))
                flatpakID = QString::fromUtf8(line.mid(5));
        }
    }
    const QString executable = QFileInfo(base + u"/exe"_qs).symLinkTarget();
    return bundleIDOfProcess(flatpakID, executable);
}

} // namespace meetingdetection
