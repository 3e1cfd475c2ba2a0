#include "MCPConfigFile.h"

#include "MCPError.h"
#include "Support/SortedJson.h"
#include "Support/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace mcpserver::MCPConfigFile {

namespace {

QString tomlHeader(const QString& name) {
    return QStringLiteral("[mcp_servers.") + name + QLatin1Char(']');
}

// Folders as mkdir -p makes them (the umask decides their bits).
void makeConfigFolders(const QString& folder) {
    QString current;
    for (const QString& part : QDir::cleanPath(folder).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(current).constData(), 0777) == 0 || errno == EEXIST) continue;
        throw MCPError(MCPError::Kind::folder, current, errno);
    }
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        throw MCPError(MCPError::Kind::folder, folder, errno);
    if (!S_ISDIR(info.st_mode)) throw MCPError(MCPError::Kind::folder, folder, ENOTDIR);
}

// The file a path finally names: links followed one by one (also a dangling one, whose target is
// then created), so that the link itself stays a link.
QString finalTarget(const QString& path) {
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(QFile::encodeName(current).constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        QByteArray link(4096, '\0');
        const ssize_t length = ::readlink(QFile::encodeName(current).constData(), link.data(), link.size());
        if (length < 0) throw MCPError(MCPError::Kind::write, current, errno);
        const QString target = QFile::decodeName(link.left(length));
        current = QDir::cleanPath(QDir::isAbsolutePath(target)
                                      ? target
                                      : QFileInfo(current).absolutePath() + QLatin1Char('/') + target);
    }
    throw MCPError(MCPError::Kind::write, path, ELOOP);
}

} // namespace

MCPSetupStatus jsonStatus(const std::optional<QByteArray>& data, const QString& key, const QString& name,
                          const QString& command) {
    if (!data || data->isEmpty()) return MCPSetupStatus::detected;
    const std::optional<QJsonObject> root = support::SortedJson::readObject(*data);
    if (!root) return MCPSetupStatus::unreadable;
    const QJsonObject servers = root->value(key).toObject();
    const QJsonValue own = servers.value(name);
    if (own.isObject()) {
        const QJsonValue ownCommand = own.toObject().value(QStringLiteral("command"));
        return ownCommand.isString() && ownCommand.toString() == command ? MCPSetupStatus::configured
                                                                         : MCPSetupStatus::outdated;
    }
    for (const QJsonValue& server : servers) {
        const QJsonValue other = server.toObject().value(QStringLiteral("command"));
        if (other.isString() && other.toString() == command) return MCPSetupStatus::configured;
    }
    return MCPSetupStatus::detected;
}

QByteArray mergedJSON(const std::optional<QByteArray>& data, const QString& key, const QString& name,
                      const QString& command, bool typeField, const QString& path) {
    QJsonObject root;
    if (data && !data->isEmpty()) {
        const std::optional<QJsonObject> read = support::SortedJson::readObject(*data);
        if (!read) throw MCPSetupError(MCPSetupError::Kind::unreadable, path);
        root = *read;
    }
    QJsonObject servers = root.value(key).toObject();
    QJsonObject entry = servers.value(name).toObject();
    entry.insert(QStringLiteral("command"), command);
    if (!entry.contains(QStringLiteral("args"))) entry.insert(QStringLiteral("args"), QJsonArray());
    if (typeField) entry.insert(QStringLiteral("type"), QStringLiteral("stdio"));
    servers.insert(name, entry);
    root.insert(key, servers);
    return support::SortedJson::pretty(root) + '\n';
}

QString jsonString(const QString& text) {
    const QString array = QString::fromUtf8(support::SortedJson::compact(QJsonArray{text}));
    return array.mid(1, array.size() - 2);
}

QString tomlQuoted(const QString& command) {
    QString out = QStringLiteral("\"");
    for (const QChar c : command) {
        if (c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (c == QLatin1Char('"'))
            out += QStringLiteral("\\\"");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            out += QStringLiteral("\\u") +
                   QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

std::optional<std::pair<qsizetype, qsizetype>> tableRange(const QString& text, const QString& name) {
    const QString header = tomlHeader(name);
    qsizetype start = -1;
    for (qsizetype from = 0;;) {
        const qsizetype found = text.indexOf(header, from);
        if (found < 0) return std::nullopt;
        if (found == 0 || text.at(found - 1) == QLatin1Char('\n')) {
            start = found;
            break;
        }
        from = found + 1;
    }
    qsizetype lineEnd = text.indexOf(QLatin1Char('\n'), start);
    while (lineEnd >= 0) {
        const qsizetype next = lineEnd + 1;
        if (next >= text.size()) break;
        if (text.at(next) == QLatin1Char('[')) return std::pair{start, next};
        lineEnd = text.indexOf(QLatin1Char('\n'), next);
    }
    return std::pair{start, text.size()};
}

MCPSetupStatus tomlStatus(const std::optional<QString>& text, const QString& name, const QString& command) {
    if (!text) return MCPSetupStatus::detected;
    const auto range = tableRange(*text, name);
    if (!range) return MCPSetupStatus::detected;
    const QString expected = QStringLiteral("command = ") + tomlQuoted(command);
    return text->mid(range->first, range->second - range->first).contains(expected) ? MCPSetupStatus::configured
                                                                                   : MCPSetupStatus::outdated;
}

QString mergedTOML(const std::optional<QString>& text, const QString& name, const QString& command) {
    const QString block =
        tomlHeader(name) + QStringLiteral("\ncommand = ") + tomlQuoted(command) + QLatin1Char('\n');
    QString out = text.value_or(QString());
    if (const auto range = tableRange(out, name)) return out.replace(range->first, range->second - range->first, block);
    if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
    if (!out.isEmpty()) out += QLatin1Char('\n');
    return out + block;
}

QString expand(const QString& path, const QString& home) {
    if (!path.startsWith(QLatin1String("~/"))) return path;
    QString base = home;
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return base + path.mid(2);
}

std::optional<QByteArray> read(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw MCPError(MCPError::Kind::read, path, errno);
    }
    QFile file(path);
    if (S_ISDIR(info.st_mode)) throw MCPError(MCPError::Kind::read, path, EISDIR);
    if (!file.open(QIODevice::ReadOnly)) throw MCPError(MCPError::Kind::read, path, EACCES);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw MCPError(MCPError::Kind::read, path, EIO);
    return bytes;
}

void write(const QByteArray& bytes, const QString& path) {
    const QString target = finalTarget(path);
    const QFileInfo info(target);
    makeConfigFolders(info.absolutePath());

    std::optional<mode_t> oldBits;
    struct stat old {};
    if (::stat(QFile::encodeName(target).constData(), &old) == 0) oldBits = old.st_mode & 07777;

    // A new 0600 file beside the target (it may hold other servers' keys until its bits are set),
    // renamed over it: readers see the old file or the new one.
    const support::TemporaryNames names{"." + QFile::encodeName(info.fileName()) + '.', "XXXXXXXXXXXX.tmp"};
    support::removeStaleTemporaries(info.absolutePath(), names);
    std::optional<support::TemporaryFile> temporary = support::TemporaryFile::create(info.absolutePath(), names);
    if (!temporary) throw MCPError(MCPError::Kind::write, target, errno);
    if (!temporary->writeAndSync(bytes) || !temporary->replace(target))
        throw MCPError(MCPError::Kind::write, target, errno);
    if (oldBits) ::fchmod(temporary->fd(), *oldBits); // a failure keeps 0600
}

} // namespace mcpserver::MCPConfigFile
