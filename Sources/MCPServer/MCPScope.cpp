/*
 * Keeps which meetings are shared for remote access and decides whether a given meeting is among
 * them. load reads the file strictly through uuidList and parseUuid; save writes the same three
 * members back after makeFolders has prepared the folder. scope() turns the stored lists into
 * sets, in which allows looks up a meeting's id and template. uuidText and parseUuid set the one
 * text form of ids.
 */
#include "MCPScope.h"

#include "MCPError.h"
#include "Support/SortedJson.h"
#include "Support/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <sys/stat.h>

namespace mcpserver {

namespace {

const QString fileName = QStringLiteral("mcp-remote.json");

// One element that is no UUID text drops the whole list, so that load falls back to the default
// instead of sharing part of it. An empty array is fine and gives an empty list, not nothing.
std::optional<QList<QUuid>> uuidList(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    QList<QUuid> ids;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString()) return std::nullopt;
        const std::optional<QUuid> id = parseUuid(element.toString());
        if (!id) return std::nullopt;
        ids.append(*id);
    }
    return ids;
}

QJsonArray uuidArray(const QList<QUuid>& ids) {
    QJsonArray array;
    for (const QUuid& id : ids)
        array.append(uuidText(id));
    return array;
}

// Creates the path from the root down: for "/a/b" first "/a", then "/a/b". A part that is already
// there counts as made and keeps its permissions.
void makeFolders(const QString& folder) {
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    QString current;
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        current += QLatin1Char('/') + part;
        if (::mkdir(QFile::encodeName(current).constData(), 0700) == 0 || errno == EEXIST) continue;
        throw MCPError(MCPError::Kind::folder, current, errno);
    }
    // EEXIST also comes for a plain file of that name, so the loop alone would accept a file in
    // the last place. stat follows links: a link to a folder passes.
    struct stat info {};
    if (::stat(QFile::encodeName(absolute).constData(), &info) != 0)
        throw MCPError(MCPError::Kind::folder, absolute, errno);
    if (!S_ISDIR(info.st_mode)) throw MCPError(MCPError::Kind::folder, absolute, ENOTDIR);
}

} // namespace

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString& text) {
    // QUuid::fromString also takes other spellings, such as one in braces, so length and shape are
    // checked first. The groups of 8, 4, 4, 4 and 12 digits put the hyphens at 8, 13, 18 and 23.
    if (text.size() != 36) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hex) return std::nullopt;
    }
    return QUuid::fromString(text);
}

bool MCPScope::allows(const storage::Meeting& meeting) const {
    if (meetingIds.contains(meeting.id)) return true;
    // A meeting without a template can be shared by its own id only.
    return meeting.templateId && templateIds.contains(*meeting.templateId);
}

MCPScope MCPRemoteSettings::scope() const {
    return MCPScope{.meetingIds = QSet<QUuid>(meetingIds.begin(), meetingIds.end()),
                    .templateIds = QSet<QUuid>(templateIds.begin(), templateIds.end())};
}

QString MCPRemoteSettings::url(const QString& databaseFolder) {
    return QDir(databaseFolder).filePath(fileName);
}

MCPRemoteSettings MCPRemoteSettings::load(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() || !support::SortedJson::wellFormed(bytes))
        return {};
    const QJsonObject object = document.object();
    const QJsonValue enabled = object.value(QStringLiteral("enabled"));
    const auto meetings = uuidList(object.value(QStringLiteral("meetingIds")));
    const auto templates = uuidList(object.value(QStringLiteral("templateIds")));
    // The three members count only together: a half-right file never gives a half-filled setting.
    // An "enabled" of 1 or "true" is no boolean and is refused too.
    if (!enabled.isBool() || !meetings || !templates) return {};
    return MCPRemoteSettings{.enabled = enabled.toBool(), .meetingIds = *meetings, .templateIds = *templates};
}

void MCPRemoteSettings::save(const QString& path) const {
    const QFileInfo info(path);
    makeFolders(info.absolutePath());
    const QJsonObject object{{QStringLiteral("enabled"), enabled},
                             {QStringLiteral("meetingIds"), uuidArray(meetingIds)},
                             {QStringLiteral("templateIds"), uuidArray(templateIds)}};
    const QByteArray bytes = support::SortedJson::pretty(object) + '\n';

    // A private temporary file beside the target, renamed over it: readers see old or new. What
    // killed saves left beside it is removed first.
    const QString target = info.absoluteFilePath();
    // Cleanup and creation share these names, so the cleanup looks for the same pattern that new
    // files get.
    const support::TemporaryNames names{QFile::encodeName(info.fileName()) + '.',
                                        "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX.tmp"};
    support::removeStaleTemporaries(info.absolutePath(), names);
    std::optional<support::TemporaryFile> temporary =
        support::TemporaryFile::create(info.absolutePath(), names);
    // The order matters: a failed step skips those after it, so the target is replaced last and
    // only by a file whose bytes were written and synced.
    if (!temporary || !temporary->writeAndSync(bytes) || !temporary->replace(target))
        throw MCPError(MCPError::Kind::write, target, errno);
    ::chmod(QFile::encodeName(target).constData(), 0600); // failure ignored: the file is written
}

} // namespace mcpserver
