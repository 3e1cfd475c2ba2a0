#pragma once

#include "Sql/DatabaseWriter.h"
#include "Storage/People/TaskRecords.h"
#include "Support/Error.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>

namespace storage {

// Why the shared file is not opened: it is not this user's own plain SQLite file.
class SharedDictionaryError : public support::Error {
public:
    enum class Kind { link, foreignOwner, notAFile, notADatabase };
    SharedDictionaryError(Kind kind, QString path) : kind_(kind), path_(std::move(path)) {}
    Kind kind() const { return kind_; }
    QString description() const override;

private:
    Kind kind_;
    QString path_;
};

// A row of the file that could not be read as a term or filler word; the rest of the file is.
struct UnreadableRow {
    QString table;
    qint64 rowid = 0;
    QString problem; // what did not decode
};

// The dictionary file shared with the sibling dictation application: terms and filler words that
// both edit, and the scopes and active meeting this application publishes. Rows of terms and
// fillers are never removed, only marked deleted. Every successful write is announced to both
// applications as "dictionaryChanged". Every call is one short transaction and throws the
// database's error; nothing is cached, so the sibling's commits show at the next read.
class SharedDictionary {
public:
    // How the file compares terms and aliases: trimmed and folded.
    static QString folded(const QString& text);

    struct Term {
        static constexpr const char* databaseTableName = "term";
        QUuid id;
        QString term;
        QStringList aliases;
        QDateTime updatedAt;
        bool deleted = false;
        std::optional<QUuid> scopeId;
        static void columns(auto& self, auto&& column) {
            column("id", self.id);
            column("term", self.term);
            column("aliases", self.aliases);
            column("updatedAt", self.updatedAt);
            column("deleted", self.deleted);
            column("scopeId", self.scopeId);
        }
        bool operator==(const Term&) const = default;
    };

    struct Scope {
        static constexpr const char* databaseTableName = "scope";
        enum class Kind { area, project };
        QUuid id;
        Kind kind = Kind::area;
        QString name;
        std::optional<QUuid> parentId;
        static void columns(auto& self, auto&& column) {
            column("id", self.id);
            column("kind", self.kind);
            column("name", self.name);
            column("parentId", self.parentId);
        }
        bool operator==(const Scope&) const = default;
    };

    struct ActiveMeeting {
        static constexpr const char* databaseTableName = "activeMeeting";
        qint64 id = 1;
        std::optional<QUuid> projectId;
        std::optional<QUuid> areaId;
        QDateTime startedAt;
        std::optional<QDateTime> endedAt;
        static void columns(auto& self, auto&& column) {
            column("id", self.id);
            column("projectId", self.projectId);
            column("areaId", self.areaId);
            column("startedAt", self.startedAt);
            column("endedAt", self.endedAt);
        }
        bool operator==(const ActiveMeeting&) const = default;
    };

    struct Filler {
        static constexpr const char* databaseTableName = "filler";
        QString word;
        QDateTime updatedAt;
        bool deleted = false;
        static void columns(auto& self, auto&& column) {
            column("word", self.word);
            column("updatedAt", self.updatedAt);
            column("deleted", self.deleted);
        }
        bool operator==(const Filler&) const = default;
    };

    // <data location>/kelto/dictionary.sqlite, beside this application's own folder.
    static QString defaultURL();
    // The notification both applications post after a write and observe.
    static constexpr const char* changed = "dictionaryChanged";
    // How long after its end the active meeting still gives the present scope chain.
    static constexpr int meetingGrace = 1800;

    // Creates the folder (0700), opens the file in write-ahead-log mode, migrates it and sets the
    // file and its companions to 0600 through their descriptors. Throws on the first step that
    // fails; SharedDictionaryError when the file or a companion is a link, not a plain file, not
    // the user's own, or no SQLite file: another program could otherwise have this one write
    // into a file of its choosing.
    static std::unique_ptr<SharedDictionary> open(const QString& path);
    // Migrates `writer` and keeps it. Each migration checks its bookkeeping again inside its own
    // write transaction, so two processes opening a fresh file never both run it.
    explicit SharedDictionary(std::shared_ptr<sql::DatabaseWriter> writer);

    // All rows, live and deleted, in the table's order. Without `unreadable` a row that does not
    // decode fails the whole read; with it, such rows are left out and listed there.
    QList<Term> terms(QList<UnreadableRow>* unreadable = nullptr);
    QList<Filler> fillers(QList<UnreadableRow>* unreadable = nullptr);
    QList<Scope> scopes();
    std::optional<ActiveMeeting> activeMeeting();

    // Stores a library term. A live term of the same scope whose text folds to the same (another
    // row than the term's own) takes its aliases instead; the term's own live row is then marked
    // deleted, so that the next pull does not bring the old spelling back. Returns the id that
    // carries the term now.
    QUuid put(const DictionaryTerm& term, const QDateTime& now);
    // Marks the term deleted; an unknown id changes nothing but is announced all the same.
    void deleteTerm(const QUuid& termId, const QDateTime& now);
    // Makes the live filler words equal `words` (trimmed, lower case, blanks dropped, as a set).
    void setFillers(const QStringList& words, const QDateTime& now);
    // Replaces the scopes when they differ as a set; announced only then.
    void setScopes(const QList<Scope>& scopes);
    void setActiveMeeting(const ActiveMeeting& meeting);
    // The active meeting's project and area, or nothing once it ended more than meetingGrace ago.
    QList<QUuid> currentChain(const QDateTime& now);

    sql::DatabaseWriter& writer() { return *writer_; }

private:
    static void announce();
    std::shared_ptr<sql::DatabaseWriter> writer_;
};

QString toString(SharedDictionary::Scope::Kind kind);
std::optional<SharedDictionary::Scope::Kind> fromString(const QString& text,
                                                        std::type_identity<SharedDictionary::Scope::Kind>);
size_t qHash(const SharedDictionary::Scope& scope, size_t seed = 0);

} // namespace storage
