/*
 * Holds a dictionary that several programs share in one SQLite file. Opening checks the file and
 * its companions through short-lived descriptors, closes these, lets SQLite open the path, brings
 * the schema up to date and then compares the file's identity again. Terms and filler words are
 * marked deleted instead of being removed, which lets a reader tell a retired entry from one the
 * file has never had. A change to the content runs in one write() call and is announced after that
 * call returns, so a listener finds it stored.
 */
#include "Storage/Dictionary/SharedDictionary.h"

#include "Sql/DatabasePool.h"
#include "Sql/Migrator.h"
#include "Sql/Record.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Library/DictionaryScope.h"
#include "Support/TextFolding.h"
#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <cstring>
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
        // A folder that exists counts as made, which also covers another process creating it at
        // the same moment. For "/a/b/c" the calls are "/a", "/a/b" and "/a/b/c".
        if (::mkdir(QFile::encodeName(current).constData(), 0700) == 0 || errno == EEXIST) continue;
        throw FileError(current, errno);
    }
}

using Refusal = SharedDictionaryError::Kind;

// Which file a path named when it was checked.
struct FileIdentity {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    // The path still names that file: nothing swapped in a link or another file meanwhile.
    void checkStillThere() const {
        struct stat entry {};
        // lstat() looks at the last path component itself; stat() would follow a link and might
        // report the expected file.
        if (::lstat(QFile::encodeName(path).constData(), &entry) != 0 || S_ISLNK(entry.st_mode) ||
            entry.st_dev != device || entry.st_ino != inode)
            throw SharedDictionaryError(Refusal::link, path);
    }
};

// An open descriptor of a plain file of this user, owner-only from its creation. The file and its
// companions must be that, never links: SQLite and the mode change would otherwise reach whatever
// they point to.
class OwnFile {
public:
    OwnFile(const QString& path, bool create) : path_(path) {
        // O_NOFOLLOW makes a link as the last component fail with ELOOP, and O_NONBLOCK keeps a
        // named pipe from blocking the open until a writer appears.
        fd_ = ::open(QFile::encodeName(path).constData(),
                     O_RDONLY | (create ? O_CREAT : 0) | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd_ < 0) {
            if (errno == ELOOP) throw SharedDictionaryError(Refusal::link, path);
            if (errno == EISDIR) throw SharedDictionaryError(Refusal::notAFile, path);
            // A missing companion is no error: the object then holds no descriptor, and
            // ownerOnly() does nothing.
            if (!create && errno == ENOENT) return;
            throw FileError(path, errno);
        }
        struct stat info {};
        // Asks the descriptor, not the path, so the answers describe the file that was opened. A
        // directory opened without O_CREAT is caught by the type check that follows.
        if (::fstat(fd_, &info) != 0) throw FileError(path, errno);
        if (!S_ISREG(info.st_mode)) throw SharedDictionaryError(Refusal::notAFile, path);
        if (info.st_uid != ::geteuid()) throw SharedDictionaryError(Refusal::foreignOwner, path);
        device_ = info.st_dev;
        inode_ = info.st_ino;
        size_ = info.st_size;
    }
    ~OwnFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;

    // A file with content must begin as every SQLite database does.
    void checkHeader() const {
        // An empty file is accepted: the constructor may have just created it, and SQLite takes it
        // as a new database.
        if (size_ == 0) return;
        char header[16] = {};
        // The 15 characters and the closing zero byte make the 16 bytes compared. A file of 1 to
        // 15 bytes gives a short read and is refused as well.
        if (::pread(fd_, header, sizeof header, 0) != qsizetype(sizeof header) ||
            std::memcmp(header, "SQLite format 3", 16) != 0)
            throw SharedDictionaryError(Refusal::notADatabase, path_);
    }
    FileIdentity identity() const { return {path_, device_, inode_}; }
    void ownerOnly() const {
        if (fd_ >= 0) ::fchmod(fd_, 0600);
    }

private:
    QString path_;
    int fd_ = -1;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;
};

const QString migrationTable = QStringLiteral(R"(CREATE TABLE IF NOT EXISTS "schemaMigration" ("identifier" TEXT NOT NULL PRIMARY KEY))");

// Runs `migrate` unless its name is recorded, deciding inside the write transaction: another
// process may have applied it since this one looked.
void apply(sql::DatabaseWriter& writer, const QString& identifier, const std::function<void(sql::Connection&)>& migrate) {
    writer.write([&](sql::Connection& c) {
        c.execute(migrationTable);
        if (c.exists(QStringLiteral(R"(SELECT 1 FROM "schemaMigration" WHERE "identifier" = ?)"), sql::args(identifier)))
            return;
        // The change and its name are written in the same transaction, so that a step does not
        // stand without its record.
        migrate(c);
        c.execute(QStringLiteral(R"(INSERT INTO "schemaMigration" ("identifier") VALUES (?))"), sql::args(identifier));
    });
}

} // namespace

// Decides when two spellings are the same term. put() and DictionarySync::pull() both compare by
// it; with different rules one could keep apart what the other merges.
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

QString SharedDictionaryError::description() const {
    switch (kind_) {
    case Kind::link:
        return QCoreApplication::translate(
                   "storage", "Das gemeinsame Wörterbuch „%1“ ist eine Verknüpfung und wird nicht geöffnet.")
            .arg(path_);
    case Kind::foreignOwner:
        return QCoreApplication::translate(
                   "storage", "Das gemeinsame Wörterbuch „%1“ gehört einem anderen Benutzer und wird nicht geöffnet.")
            .arg(path_);
    case Kind::notAFile:
        return QCoreApplication::translate(
                   "storage", "Das gemeinsame Wörterbuch „%1“ ist keine gewöhnliche Datei und wird nicht geöffnet.")
            .arg(path_);
    case Kind::notADatabase:
        return QCoreApplication::translate(
                   "storage", "Das gemeinsame Wörterbuch „%1“ ist keine SQLite-Datenbank und wird nicht geöffnet.")
            .arg(path_);
    }
    return {};
}

std::unique_ptr<SharedDictionary> SharedDictionary::open(const QString& path) {
    makeFolder(QFileInfo(path).absolutePath());
    // Every descriptor of the file is closed before SQLite opens it: closing one later would drop
    // the locks SQLite holds on it (so no other connection of this process may have it open).
    // SQLite makes missing companions with the file's own mode.
    std::optional<OwnFile> file(std::in_place, path, true);
    // Comes before ownerOnly(), so a file that is no database is refused with its mode unchanged.
    file->checkHeader();
    file->ownerOnly();
    // Companions of an earlier run may be missing or have a wider mode. Each descriptor closes at
    // the end of its round, before SQLite opens the file.
    for (const QString& companion : {path + QStringLiteral("-wal"), path + QStringLiteral("-shm")}) {
        const OwnFile opened(companion, false);
        opened.ownerOnly();
    }
    const FileIdentity identity = file->identity();
    file.reset();
    sql::Configuration configuration;
    configuration.noFollow = true;
    auto dictionary = std::make_unique<SharedDictionary>(sql::DatabasePool::open(path, configuration));
    // Covers the gap between closing the descriptor and SQLite's open: if the path names another
    // file by now, this throws and the new object is destroyed.
    identity.checkStillThere();
    return dictionary;
}

// Steps run in this order and are recorded by name. A file with "v1" recorded skips that script,
// so a later change of the schema needs a new step, not an edit of an old one.
SharedDictionary::SharedDictionary(std::shared_ptr<sql::DatabaseWriter> writer) : writer_(std::move(writer)) {
    apply(*writer_, QStringLiteral("v1"), [](sql::Connection& c) {
        c.executeScript(QStringLiteral(R"(
CREATE TABLE "term" ("id" TEXT PRIMARY KEY NOT NULL, "term" TEXT NOT NULL, "aliases" TEXT NOT NULL,
                     "updatedAt" DATETIME NOT NULL, "deleted" BOOLEAN NOT NULL DEFAULT 0);
CREATE TABLE "filler" ("word" TEXT PRIMARY KEY NOT NULL, "updatedAt" DATETIME NOT NULL,
                       "deleted" BOOLEAN NOT NULL DEFAULT 0))"));
    });
    // The added column may be null, so terms stored before this step come out as terms without a
    // scope.
    apply(*writer_, QStringLiteral("v2_scope"), [](sql::Connection& c) {
        c.executeScript(QStringLiteral(R"(
ALTER TABLE "term" ADD COLUMN "scopeId" TEXT;
CREATE TABLE "scope" ("id" TEXT PRIMARY KEY NOT NULL, "kind" TEXT NOT NULL, "name" TEXT NOT NULL, "parentId" TEXT);
CREATE TABLE "activeMeeting" ("id" INTEGER PRIMARY KEY, "projectId" TEXT, "areaId" TEXT,
                              "startedAt" DATETIME NOT NULL, "endedAt" DATETIME))"));
    });
}

void SharedDictionary::announce() { KeltoIDs::post(QString::fromLatin1(changed)); }

namespace {

// Every row of `table`; one that does not decode fails the read, or is listed in `unreadable`.
template <class R> QList<R> readRows(sql::DatabaseWriter& writer, QList<UnreadableRow>* unreadable) {
    const QString table = QString::fromLatin1(R::databaseTableName);
    if (!unreadable)
        return writer.read([&](sql::Connection& c) {
            return sql::fetchAll<R>(c, QStringLiteral("SELECT * FROM %1").arg(sql::quoteIdentifier(table)));
        });
    return writer.read([&](sql::Connection& c) {
        QList<R> rows;
        // A caller may pass the same list to several reads, as DictionarySync::pull() does; rows
        // of an earlier read must not count again.
        unreadable->clear();
        // `rowid` is selected first so that column 0 can name a row whose own columns do not
        // decode.
        c.query(QStringLiteral(R"(SELECT "rowid", * FROM %1)").arg(sql::quoteIdentifier(table)), {},
                [&](const sql::Row& row) {
                    try {
                        rows.append(sql::decodeRecord<R>(row));
                    } catch (const sql::DatabaseError& error) {
                        unreadable->append({table, row.get<qint64>(0), error.message()});
                    }
                });
        return rows;
    });
}

} // namespace

QList<SharedDictionary::Term> SharedDictionary::terms(QList<UnreadableRow>* unreadable) {
    return readRows<Term>(*writer_, unreadable);
}

QList<SharedDictionary::Filler> SharedDictionary::fillers(QList<UnreadableRow>* unreadable) {
    return readRows<Filler>(*writer_, unreadable);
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

// Stores a term and returns the id of the row that carries it, which need not be the term's own.
// Take a live row B "Kelto" with alias "Celto": putting A "Kelto" with aliases "Celto" and "Kelta"
// in the same scope appends "Kelta" to B, marks A deleted if it was live, and returns B.
QUuid SharedDictionary::put(const DictionaryTerm& term, const QDateTime& now) {
    const QUuid carrier = writer_->write([&](sql::Connection& c) {
        const QList<Term> live = sql::fetchAll<Term>(c, QStringLiteral(R"(SELECT * FROM "term" WHERE "deleted" = 0)"));
        const QString text = SharedDictionary::folded(term.term);
        const Term* own = nullptr;
        const Term* match = nullptr;
        for (const Term& row : live) {
            // The term's own row is no match for itself. Otherwise an alias removed by an edit
            // would stay, because a merge adds aliases and removes none.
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
            // Two live rows must not share scope and spelling, as would happen when A is renamed
            // to the text of B.
            if (own) {
                Term retired = *own;
                retired.deleted = true;
                retired.updatedAt = now;
                sql::update(c, retired);
            }
            return merged.id;
        }
        // With no match the term is written whole: its alias list replaces the stored one, and a
        // row of this id marked deleted becomes live again.
        sql::save(c, Term{term.id, term.term, term.aliases, now, false, term.scopeId});
        return term.id;
    });
    announce();
    return carrier;
}

void SharedDictionary::deleteTerm(const QUuid& termId, const QDateTime& now) {
    writer_->write([&](sql::Connection& c) {
        // The row stays as a mark. If it were removed, pull() would take the library's copy for a
        // term new to the file and push it back. An unknown id changes no row.
        c.execute(QStringLiteral(R"(UPDATE "term" SET "deleted" = 1, "updatedAt" = ? WHERE "id" = ?)"),
                  sql::args(now, termId));
    });
    announce();
}

void SharedDictionary::setFillers(const QStringList& words, const QDateTime& now) {
    QSet<QString> wanted;
    for (const QString& word : words) {
        // Lower case without outer spaces or tabs, so " Äh" and "äh" are one word; what is blank
        // after that is dropped.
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
        // A retired word that is wanted again is not in `live`, so it is saved with `deleted`
        // false.
        for (const QString& word : wanted)
            if (!live.contains(word)) sql::save(c, Filler{word, now, false});
    });
    announce();
}

void SharedDictionary::setScopes(const QList<Scope>& scopes) {
    const bool replaced = writer_->write([&](sql::Connection& c) {
        const QList<Scope> stored = sql::fetchAll<Scope>(c, QStringLiteral(R"(SELECT * FROM "scope")"));
        // Compared as sets, so a mere change of order neither writes nor announces.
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
    // A meeting without an end counts as running. msecsTo() is positive once the end has passed;
    // with a grace of 60 seconds, say, 60 000 ms still count and 60 001 do not.
    if (meeting->endedAt && meeting->endedAt->msecsTo(now) > qint64(meetingGrace) * 1000) return {};
    return DictionaryScope::chain(meeting->projectId, meeting->areaId);
}

} // namespace storage
