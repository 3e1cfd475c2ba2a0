#include "Storage/Dictionary/SharedDictionary.h"

#include "Sql/DatabasePool.h"
#include "Sql/Migrator.h"
#include "Sql/Record.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Library/DictionaryScope.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

namespace {

// Creates the missing folders owner-only; an existing folder keeps its mode.
void makeFolder(const QString& folder) {
    const QStringList parts = QDir::cleanPath(QDir(folder).absolutePath()).split(u'/', Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += u'/' + part;
        if (::mkdir(QFile::encodeName(current).constData(), 0700) == 0 || errno == EEXIST) continue;
        throw FileError(current, errno);
    }
}

// The file is owner-only from its creation, and so are the companions SQLite makes with its mode.
void makeFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    if (fd >= 0) ::close(fd);
}

const QString migrationTable = QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "schemaMigration" ("identifier" TEXT NOT NULL PRIMARY KEY))");

// Runs `migrate` unless its name is recorded, deciding inside the write transaction: another
// process may have applied it since this one looked.
void apply(sql::DatabaseWriter& writer, const QString& identifier, const std::function<void(sql::Connection&)>& migrate) {
    writer.write([&](sql::Connection& c) {
        c.execute(migrationTable);
        if (c.exists(QStringLiteral(R"(SELECT 1 FROM "schemaMigration" WHERE "identifier" = ?)"), sql::args(identifier)))
            return;
        migrate(c);
        c.execute(QStringLiteral(R"(INSERT INTO "schemaMigration" ("identifier") VALUES (?))"), sql::args(identifier));
    });
}

} // namespace

QString SharedDictionary::folded(const QString& text) {
    return support::fold(support::trimmedSpacesAndTabs(text));
}

QString toString(SharedDictionary::Scope::Kind kind) {
    return kind == SharedDictionary::Scope::Kind::area ? QStringLiteral("area") : QStringLiteral("project");
}

std::optional<SharedDictionary::Scope::Kind> fromString(const QString& text,
                                                        std::type_identity<SharedDictionary::Scope::Kind>) {
    if (text == u"area") return SharedDictionary::Scope::Kind::area;
    if (text == u"project") return SharedDictionary::Scope::Kind::project;
    return std::nullopt;
}

size_t qHash(const SharedDictionary::Scope& scope, size_t seed) {
    return qHashMulti(seed, scope.id, int(scope.kind), scope.name, scope.parentId.value_or(QUuid()));
}

QString SharedDictionary::defaultURL() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kelto/dictionary.sqlite");
}

std::unique_ptr<SharedDictionary> SharedDictionary::open(const QString& path) {
    makeFolder(QFileInfo(path).absolutePath());
    makeFile(path);
    auto dictionary = std::make_unique<SharedDictionary>(sql::DatabasePool::open(path));
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        ::chmod(QFile::encodeName(file).constData(), 0600);
    return dictionary;
}

SharedDictionary::SharedDictionary(std::shared_ptr<sql::DatabaseWriter> writer) : writer_(std::move(writer)) {
    apply(*writer_, QStringLiteral("v1"), [](sql::Connection& c) {
        c.executeScript(QStringLiteral(R"(
CREATE TABLE "term" ("id" TEXT PRIMARY KEY NOT NULL, "term" TEXT NOT NULL, "aliases" TEXT NOT NULL,
                     "updatedAt" DATETIME NOT NULL, "deleted" BOOLEAN NOT NULL DEFAULT 0);
CREATE TABLE "filler" ("word" TEXT PRIMARY KEY NOT NULL, "updatedAt" DATETIME NOT NULL,
                       "deleted" BOOLEAN NOT NULL DEFAULT 0))"));
    });
    apply(*writer_, QStringLiteral("v2_scope"), [](sql::Connection& c) {
        c.executeScript(QStringLiteral(R"(
ALTER TABLE "term" ADD COLUMN "scopeId" TEXT;
CREATE TABLE "scope" ("id" TEXT PRIMARY KEY NOT NULL, "kind" TEXT NOT NULL, "name" TEXT NOT NULL, "parentId" TEXT);
CREATE TABLE "activeMeeting" ("id" INTEGER PRIMARY KEY, "projectId" TEXT, "areaId" TEXT,
                              "startedAt" DATETIME NOT NULL, "endedAt" DATETIME))"));
    });
}

void SharedDictionary::announce() { KeltoIDs::post(QString::fromLatin1(changed)); }

QList<SharedDictionary::Term> SharedDictionary::terms() {
    return writer_->read([](sql::Connection& c) { return sql::fetchAll<Term>(c, QStringLiteral(R"(SELECT * FROM "term")")); });
}

QList<SharedDictionary::Filler> SharedDictionary::fillers() {
    return writer_->read(
        [](sql::Connection& c) { return sql::fetchAll<Filler>(c, QStringLiteral(R"(SELECT * FROM "filler")")); });
}

QList<SharedDictionary::Scope> SharedDictionary::scopes() {
    return writer_->read(
        [](sql::Connection& c) { return sql::fetchAll<Scope>(c, QStringLiteral(R"(SELECT * FROM "scope")")); });
}

std::optional<SharedDictionary::ActiveMeeting> SharedDictionary::activeMeeting() {
    return writer_->read([](sql::Connection& c) {
        return sql::fetchOne<ActiveMeeting>(c, QStringLiteral(R"(SELECT * FROM "activeMeeting" LIMIT 1)"));
    });
}

QUuid SharedDictionary::put(const DictionaryTerm& term, const QDateTime& now) {
    const QUuid carrier = writer_->write([&](sql::Connection& c) {
        const QList<Term> live = sql::fetchAll<Term>(c, QStringLiteral(R"(SELECT * FROM "term" WHERE "deleted" = 0)"));
        const QString text = SharedDictionary::folded(term.term);
        const Term* own = nullptr;
        const Term* match = nullptr;
        for (const Term& row : live) {
            if (row.id == term.id) {
                own = &row;
                continue;
            }
            if (!match && row.scopeId == term.scopeId && SharedDictionary::folded(row.term) == text) match = &row;
        }
        if (match) {
            Term merged = *match;
            for (const QString& alias : term.aliases) {
                const QString key = SharedDictionary::folded(alias);
                const bool present = std::any_of(merged.aliases.cbegin(), merged.aliases.cend(),
                                                 [&](const QString& a) { return SharedDictionary::folded(a) == key; });
                if (!present) merged.aliases.append(alias);
            }
            merged.updatedAt = now;
            sql::update(c, merged);
            if (own) {
                Term retired = *own;
                retired.deleted = true;
                retired.updatedAt = now;
                sql::update(c, retired);
            }
            return merged.id;
        }
        sql::save(c, Term{term.id, term.term, term.aliases, now, false, term.scopeId});
        return term.id;
    });
    announce();
    return carrier;
}

void SharedDictionary::deleteTerm(const QUuid& termId, const QDateTime& now) {
    writer_->write([&](sql::Connection& c) {
        c.execute(QStringLiteral(R"(UPDATE "term" SET "deleted" = 1, "updatedAt" = ? WHERE "id" = ?)"),
                  sql::args(now, termId));
    });
    announce();
}

void SharedDictionary::setFillers(const QStringList& words, const QDateTime& now) {
    QSet<QString> wanted;
    for (const QString& word : words) {
        const QString normal = support::trimmedSpacesAndTabs(word).toLower();
        if (!normal.isEmpty()) wanted.insert(normal);
    }
    writer_->write([&](sql::Connection& c) {
        QSet<QString> live;
        for (const Filler& row : sql::fetchAll<Filler>(c, QStringLiteral(R"(SELECT * FROM "filler")"))) {
            if (row.deleted) continue;
            if (wanted.contains(row.word))
                live.insert(row.word);
            else
                sql::update(c, Filler{row.word, now, true});
        }
        for (const QString& word : wanted)
            if (!live.contains(word)) sql::save(c, Filler{word, now, false});
    });
    announce();
}

void SharedDictionary::setScopes(const QList<Scope>& scopes) {
    const bool replaced = writer_->write([&](sql::Connection& c) {
        const QList<Scope> stored = sql::fetchAll<Scope>(c, QStringLiteral(R"(SELECT * FROM "scope")"));
        if (QSet<Scope>(stored.cbegin(), stored.cend()) == QSet<Scope>(scopes.cbegin(), scopes.cend())) return false;
        c.execute(QStringLiteral(R"(DELETE FROM "scope")"));
        for (const Scope& scope : scopes) sql::insert(c, scope);
        return true;
    });
    if (replaced) announce();
}

void SharedDictionary::setActiveMeeting(const ActiveMeeting& meeting) {
    writer_->write([&](sql::Connection& c) { sql::save(c, meeting); });
    announce();
}

QList<QUuid> SharedDictionary::currentChain(const QDateTime& now) {
    const std::optional<ActiveMeeting> meeting = activeMeeting();
    if (!meeting) return {};
    if (meeting->endedAt && meeting->endedAt->msecsTo(now) > qint64(meetingGrace) * 1000) return {};
    return DictionaryScope::chain(meeting->projectId, meeting->areaId);
}

} // namespace storage
