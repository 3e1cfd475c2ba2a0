#include "App/Sources/DesktopEntry.h"

#include <QDir>
#include <QFile>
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

bool DesktopEntry::install(const QString& program, const QString& folder) {
    if (!fitsExecLine(program)) {
        qCWarning(lcDesktopEntry, "no desktop entry: the program path holds a control character or \"%%\"");
        return false;
    }
    const QByteArray content = text(program).toUtf8();
    const QString path = QDir(folder).filePath(fileName);
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content) return true;
    if (!QDir().mkpath(folder)) {
        qCWarning(lcDesktopEntry, "no desktop entry: %s cannot be made", qUtf8Printable(folder));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit()) {
        qCWarning(lcDesktopEntry, "no desktop entry: %s not written (%s)", qUtf8Printable(path),
                  qUtf8Printable(file.errorString()));
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Desktops that read the MIME cache learn the scheme from it; the others read the entry itself.
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
    if (!tool.isEmpty()) QProcess::startDetached(tool, {QStringLiteral("-q"), folder});
    qCInfo(lcDesktopEntry, "desktop entry written: %s", qUtf8Printable(path));
    return true;
}

} // namespace app
