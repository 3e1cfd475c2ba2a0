#include "CompanionApp.h"

#include "KeltoUI/Design/Brand.h"
#include "LegalLinks.h"
#include "Storage/Database/KeltoIDs.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

namespace keltoui {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("KeltoUI", text);
}

// A desktop entry that is present and not marked as removed ("Hidden=true" in its main group).
bool liveDesktopEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    bool mainGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            mainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (mainGroup && line.startsWith("Hidden") && line.mid(6).trimmed() == "=true") return false;
    }
    return true;
}

} // namespace

CompanionApp CompanionApp::veskara() {
    return {QStringLiteral("veskara"),
            QString(storage::KeltoIDs::veskara),
            {QString(storage::KeltoIDs::Legacy::veskara)}};
}

CompanionApp CompanionApp::tarnello() {
    return {QStringLiteral("tarnello"),
            QString(storage::KeltoIDs::tarnello),
            {QString(storage::KeltoIDs::Legacy::tarnello)}};
}

std::optional<CompanionApp> CompanionApp::named(const QString& name) {
    if (name == QLatin1String("veskara")) return veskara();
    if (name == QLatin1String("tarnello")) return tarnello();
    return std::nullopt;
}

QString CompanionApp::display() const {
    if (name == QLatin1String("veskara")) return name + u'_';
    if (name == QLatin1String("tarnello")) return name + u'.';
    return name;
}

bool CompanionApp::isInstalled() const {
    const QStringList ids = QStringList{bundleID} + legacyBundleIDs + QStringList{name};
    for (const QString& id : ids) {
        if (id.isEmpty() || id.contains(u'/')) continue;
        const QString file = id + QStringLiteral(".desktop");
        for (const QString& path : QStandardPaths::locateAll(QStandardPaths::ApplicationsLocation, file))
            if (liveDesktopEntry(path)) return true;
    }
    return false;
}

QString CompanionApp::pitch() const {
    if (name == QLatin1String("veskara")) return tr("veskara_ schreibt Meetings mit und fasst sie zusammen.");
    return tr("tarnello. ist Diktieren per Taste, in jeder App.");
}

QUrl CompanionApp::websiteURL(const QLocale& locale) const {
    const QString language =
        locale.language() == QLocale::German ? QStringLiteral("de") : QStringLiteral("en");
    return QUrl(LegalLinks::websiteOrigin() + u'/' + language + u'/' + name + u'/');
}

QString KeyPurpose::soniox() {
    if (Brand::current().name == QLatin1String("veskara"))
        return tr("Für die Live-Transkription und die Sprechertrennung nach dem Meeting.");
    return tr("Für das Diktat.");
}

QString KeyPurpose::openRouter() {
    if (Brand::current().name == QLatin1String("veskara")) return tr("Für Zusammenfassungen und Titel.");
    return tr("Für das Glätten der Diktate.");
}

bool Companions::isInstalled(const QString& name) {
    const auto app = CompanionApp::named(name);
    return app && app->isInstalled();
}

QString Companions::display(const QString& name) {
    const auto app = CompanionApp::named(name);
    return app ? app->display() : name;
}

QString Companions::pitch(const QString& name) {
    const auto app = CompanionApp::named(name);
    return app ? app->pitch() : QString();
}

QUrl Companions::websiteURL(const QString& name) {
    const auto app = CompanionApp::named(name);
    return app ? app->websiteURL() : QUrl();
}

QString Companions::purpose(const QString& account) {
    if (account == QLatin1String("soniox")) return KeyPurpose::soniox();
    if (account == QLatin1String("openrouter")) return KeyPurpose::openRouter();
    return {};
}

} // namespace keltoui
