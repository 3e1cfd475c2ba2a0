#include "App/Sources/Shell/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace app {

namespace {

Q_LOGGING_CATEGORY(lcDesktopEntry, "veskara.desktop")

// A control character cannot stand in an Exec line at all; a "%" can ("%%"), but GLib looks for the
// program under the escaped name and then refuses the entry.
bool fitsExecLine(const QString& program) {
    for (const QChar c : program)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'%') return false;
    return true;
}

} // namespace

QString DesktopEntry::execArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    QString result;
    if (!quote) {
        result = argument;
    } else {
        // Inside double quotes '"', '`', '$' and '\' take a backslash.
        result = QStringLiteral("\"");
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') result += u'\\';
            result += c;
        }
        result += u'"';
    }
    // The string escapes come on top: every backslash is written twice.
    result.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    // A "%" would start a field code.
    result.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return result;
}

QString DesktopEntry::text(const QString& program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=veskara\n"
                          "Exec=%1 %u\n"
                          "Terminal=false\n"
                          "NoDisplay=true\n"
                          "MimeType=%2;\n")
        .arg(execArgument(program), schemeType);
}

QString DesktopEntry::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/applications");
}

bool DesktopEntry::write(const QString& path, const QByteArray& content, QString* error) {
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return true;
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        qCWarning(lcDesktopEntry, "no desktop entry: %s cannot be made", qUtf8Printable(folder));
        if (error)
            *error = QCoreApplication::translate("DesktopEntry", "Der Ordner %1 kann nicht angelegt werden.")
                         .arg(folder);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        qCWarning(lcDesktopEntry, "no desktop entry: %s not written (%s)", qUtf8Printable(path),
                  qUtf8Printable(file.errorString()));
        if (error) *error = file.errorString();
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    qCInfo(lcDesktopEntry, "desktop entry written: %s", qUtf8Printable(path));
    return true;
}

bool DesktopEntry::install(const QString& program, const QString& folder) {
    if (!fitsExecLine(program)) {
        qCWarning(lcDesktopEntry, "no desktop entry: the program path holds a control character or \"%%\"");
        return false;
    }
    const QString path = QDir(folder).filePath(fileName);
    const QByteArray content = text(program).toUtf8();
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return true;
    if (!write(path, content, nullptr)) return false;
    // Desktops that read the MIME cache learn the scheme from it; the others read the entry itself.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!tool.isEmpty()) QProcess::startDetached(tool, {QStringLiteral("-q"), folder});
    return true;
}

QString DesktopEntry::autostartText(const QString& program) {
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=veskara\n"
                          "Exec=%1\n"
                          "Terminal=false\n"
                          "X-GNOME-Autostart-enabled=true\n")
        .arg(execArgument(program));
}

QString DesktopEntry::autostartFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart");
}

bool DesktopEntry::installAutostart(const QString& program, const QString& folder, QString* error) {
    if (!fitsExecLine(program)) {
        qCWarning(lcDesktopEntry, "no autostart entry: the program path holds a control character or \"%%\"");
        if (error)
            *error = QCoreApplication::translate(
                "DesktopEntry", "Der Pfad des Programms enthält Zeichen, die kein Starteintrag tragen kann.");
        return false;
    }
    return write(QDir(folder).filePath(fileName), autostartText(program).toUtf8(), error);
}

bool DesktopEntry::removeAutostart(const QString& folder, QString* error) {
    QFile file(QDir(folder).filePath(fileName));
    if (!file.exists() || file.remove()) return true;
    if (error) *error = file.errorString();
    return false;
}

bool DesktopEntry::autostartEnabled(const QString& folder) {
    QFile file(QDir(folder).filePath(fileName));
    if (!file.open(QIODevice::ReadOnly)) return false;
    bool inEntry = false;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0) continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if (key == "Hidden" && value == "true") return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return false;
    }
    return true;
}

} // namespace app
