#include "Storage/Sync/SyncShadow.h"

#include "Sql/Connection.h"

#include <QJsonArray>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <future>
#include <system_error>
#include <QJsonDocument>
#include <QJsonObject>

namespace storage {

namespace {

const QString deletionField = QStringLiteral("_deleted");
// Text values of at least this many characters are hashed on a thread of their own.
constexpr qsizetype hashedBeside = 16 << 10;
// FTS5 merges index pieces of one size once this many gathered: its default, and the number
// while a received group's segments go in.
constexpr qint64 defaultSearchMerging = 4;
constexpr qint64 receivedSearchMerging = 16;
const QString segmentsField = QStringLiteral("segments");

QString quotedName(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// The columns of the tables read while a group of applies runs (one transaction, no schema
// change within it), so that each record does not read them again.
thread_local QHash<QString, QHash<QString, QString>>* groupColumns = nullptr;
thread_local SyncShadow::SegmentsAhead::State* groupAhead = nullptr;

// The local table's columns (lower case -> as spelled there): statements name only these.
QHash<QString, QString> localColumns(sql::Connection& db, const QString& table) {
    if (groupColumns) {
        if (const auto known = groupColumns->constFind(table); known != groupColumns->cend()) return *known;
    }
    QHash<QString, QString> columns;
    db.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), sql::args(table), [&](const sql::Row& row) {
        const QString name = row.get<QString>(0);
        columns.insert(name.toLower(), name);
    });
    if (groupColumns) groupColumns->insert(table, columns);
    return columns;
}

bool namesKnown(const QHash<QString, QString>& columns, const SyncValues& values) {
    for (const auto& [name, value] : values)
        if (!columns.contains(name.toLower())) return false;
    return true;
}

bool rowExists(sql::Connection& db, const QString& table, const sql::Value& id) {
    return db.fetchValue<bool>(
                 QStringLiteral("SELECT EXISTS(SELECT 1 FROM %1 WHERE id = ?)").arg(quotedName(table)), {id})
        .value_or(false);
}

// The row as it is here now, or nothing.
std::optional<SyncValues> currentRow(const SyncTable& table, const QString& uuid, const SyncValues& kept,
                                     sql::Connection& db) {
    if (table.kind != SyncTable::Kind::links) {
        auto rows = SyncShadow::syncRows(table, db, uuid);
        auto it = rows.find(uuid);
        if (it == rows.end()) return std::nullopt;
        return std::move(it->second);
    }
    QStringList conditions;
    sql::Arguments arguments;
    for (const QString& column : table.linkKey) {
        const auto value = kept.find(column);
        if (value == kept.end() || value->second.kind == SyncScalar::Kind::null) return std::nullopt;
        conditions << quotedName(column) + QStringLiteral(" = ?");
        arguments.push_back(value->second.stored());
    }
    std::optional<SyncValues> found;
    db.query(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(quotedName(table.table), conditions.join(QStringLiteral(" AND "))),
             arguments, [&](const sql::Row& row) {
                 SyncValues values;
                 for (int i = 0; i < row.count(); ++i)
                     if (!table.localOnly.contains(row.name(i))) values.emplace(row.name(i), SyncScalar::from(row.value(i)));
                 found = std::move(values);
             });
    return found;
}

// Segments as runs of rows with the same columns (in a transcript, usually one run): values
// in column order, without a map per segment.
struct SegmentRun {
    QStringList columns; // ascending, as the JSON objects hold them
    std::vector<sql::Value> values;
    std::size_t rows = 0;
};

struct SegmentsRead {
    enum class Outcome { ok, unreadable, unknownColumn } outcome = Outcome::ok;
    std::vector<SegmentRun> runs;
    QSet<QByteArray> speakers; // the distinct speaker ids the segments name, as stored
    std::vector<sql::Value> speakerValues;
};

// Adds one segment's value to the read: columns, runs and speakers as the general reader keeps them.
void addValue(SegmentsRead& read, SegmentRun& run, QStringView name, sql::Value&& value) {
    if (name == u"speakerId" && !std::holds_alternative<std::monostate>(value)) {
        const QByteArray* blob = std::get_if<QByteArray>(&value);
        const QString* text = std::get_if<QString>(&value);
        const QByteArray key = blob ? *blob : text ? text->toUtf8() : QByteArray();
        if (!read.speakers.contains(key)) {
            read.speakers.insert(key);
            read.speakerValues.push_back(value);
        }
    }
    run.values.push_back(std::move(value));
}

// A reader of the compact form this library writes (SyncShadow::transcriptText), without a JSON
// document: a library brings hundreds of thousands of segments. It knows only that form (no
// white space, member names in ascending order, text, whole numbers below 2^53 and null) and
// gives up on anything else, which the general reader then reads, so that both read every
// transcript alike.
class CompactSegments {
public:
    explicit CompactSegments(QStringView text) : s_(text) {}

    std::optional<SegmentsRead> read() {
        SegmentsRead read;
        if (!eat(u'[')) return std::nullopt;
        if (eat(u']')) return end() ? std::optional(std::move(read)) : std::nullopt;
        do {
            if (!segment(read)) return std::nullopt;
        } while (eat(u','));
        if (!eat(u']') || !end()) return std::nullopt;
        return read;
    }

private:
    bool end() const { return i_ == s_.size(); }
    bool eat(char16_t c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool word(QLatin1StringView text) {
        if (!s_.sliced(i_).startsWith(text)) return false;
        i_ += text.size();
        return true;
    }

    // A member name: ASCII letters and digits only.
    std::optional<QStringView> name() {
        if (!eat(u'"')) return std::nullopt;
        const qsizetype start = i_;
        while (i_ < s_.size() && s_[i_].unicode() < 128 && s_[i_].isLetterOrNumber())
            ++i_;
        if (i_ == start || !eat(u'"')) return std::nullopt;
        return s_.sliced(start, i_ - 1 - start);
    }

    std::optional<QString> string() {
        if (!eat(u'"')) return std::nullopt;
        QString out;
        qsizetype plain = i_;
        for (;;) {
            if (i_ >= s_.size()) return std::nullopt;
            const char16_t c = s_[i_].unicode();
            if (c == u'"') break;
            if (c < 0x20) return std::nullopt;
            if (QChar::isSurrogate(c)) {
                // Only whole pairs: a lone half reads differently through UTF-8.
                if (!QChar::isHighSurrogate(c) || i_ + 1 >= s_.size() || !QChar::isLowSurrogate(s_[i_ + 1].unicode()))
                    return std::nullopt;
                i_ += 2;
                continue;
            }
            if (c != u'\\') {
                ++i_;
                continue;
            }
            out.append(s_.sliced(plain, i_ - plain));
            if (++i_ >= s_.size()) return std::nullopt;
            switch (s_[i_].unicode()) {
            case u'"': out.append(u'"'); break;
            case u'\\': out.append(u'\\'); break;
            case u'/': out.append(u'/'); break;
            case u'b': out.append(u'\b'); break;
            case u'f': out.append(u'\f'); break;
            case u'n': out.append(u'\n'); break;
            case u'r': out.append(u'\r'); break;
            case u't': out.append(u'\t'); break;
            case u'u': {
                if (i_ + 4 >= s_.size()) return std::nullopt;
                bool ok = false;
                const uint code = s_.sliced(i_ + 1, 4).toUInt(&ok, 16);
                if (!ok || QChar::isSurrogate(code)) return std::nullopt;
                for (qsizetype k = 1; k <= 4; ++k)
                    if (!isxdigit(s_[i_ + k].unicode() < 128 ? int(s_[i_ + k].unicode()) : 0)) return std::nullopt;
                out.append(QChar(char16_t(code)));
                i_ += 4;
                break;
            }
            default:
                return std::nullopt;
            }
            plain = ++i_;
        }
        out.append(s_.sliced(plain, i_ - plain));
        ++i_;
        return out;
    }

    // -?(0|[1-9][0-9]*) of at most 15 digits, which a double holds exactly.
    std::optional<qint64> integer() {
        const bool negative = eat(u'-');
        const qsizetype start = i_;
        qint64 value = 0;
        while (i_ < s_.size() && s_[i_] >= u'0' && s_[i_] <= u'9') {
            value = value * 10 + (s_[i_].unicode() - u'0');
            ++i_;
        }
        const qsizetype digits = i_ - start;
        if (digits == 0 || digits > 15 || (digits > 1 && s_[start] == u'0')) return std::nullopt;
        if (i_ < s_.size() && (s_[i_] == u'.' || s_[i_] == u'e' || s_[i_] == u'E')) return std::nullopt;
        return negative ? -value : value;
    }

    // Base64 text between quotes, into `base64_` as Latin-1; false on anything that is no Base64
    // character (which the decoder would refuse too).
    bool base64Text() {
        if (!eat(u'"')) return false;
        base64_.resize(0);
        for (; i_ < s_.size() && s_[i_] != u'"'; ++i_) {
            const char16_t c = s_[i_].unicode();
            if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' ||
                  c == u'/' || c == u'='))
                return false;
            base64_.append(char(c));
        }
        return eat(u'"');
    }

    // {"text":{"_0":"..."}}, {"int":{"_0":n}}, {"blob":{"_0":"<Base64>"}} or {"null":{}}, as the
    // value the segment table stores.
    std::optional<sql::Value> value() {
        if (word(QLatin1StringView("{\"blob\":{\"_0\":"))) {
            if (!base64Text() || !word(QLatin1StringView("}}"))) return std::nullopt;
            auto decoded = QByteArray::fromBase64Encoding(base64_, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || base64_.size() % 4 != 0) return std::nullopt;
            return sql::Value{std::move(*decoded)};
        }
        if (word(QLatin1StringView("{\"null\":{}}"))) return sql::Value{};
        if (word(QLatin1StringView("{\"text\":{\"_0\":"))) {
            auto text = string();
            if (!text || !word(QLatin1StringView("}}"))) return std::nullopt;
            return sql::Value{std::move(*text)};
        }
        if (word(QLatin1StringView("{\"int\":{\"_0\":"))) {
            const auto number = integer();
            if (!number || !word(QLatin1StringView("}}"))) return std::nullopt;
            return sql::Value{*number};
        }
        return std::nullopt;
    }

    bool segment(SegmentsRead& read) {
        if (!eat(u'{')) return false;
        if (eat(u'}')) return false; // an empty segment: left to the general reader
        SegmentRun* run = read.runs.empty() ? nullptr : &read.runs.back();
        int index = 0;
        bool same = run != nullptr;
        QStringView previous;
        std::vector<std::pair<QStringView, sql::Value>>& members = members_;
        members.clear();
        do {
            const auto key = name();
            if (!key || !eat(u':')) return false;
            if (!previous.isNull() && !(previous < *key)) return false;
            previous = *key;
            auto scalar = value();
            if (!scalar) return false;
            if (same && (index >= run->columns.size() || run->columns.at(index) != *key)) same = false;
            ++index;
            members.emplace_back(*key, std::move(*scalar));
        } while (eat(u','));
        if (!eat(u'}')) return false;
        if (same && index != run->columns.size()) same = false;
        if (!same) {
            SegmentRun fresh;
            for (const auto& [key, scalar] : members)
                fresh.columns.append(key.toString());
            read.runs.push_back(std::move(fresh));
            run = &read.runs.back();
        }
        for (auto& [key, scalar] : members)
            addValue(read, *run, key, std::move(scalar));
        ++run->rows;
        return true;
    }

    QStringView s_;
    qsizetype i_ = 0;
    // Reused from segment to segment: a transcript has hundreds.
    std::vector<std::pair<QStringView, sql::Value>> members_;
    QByteArray base64_;
};

// Touches no database and nothing shared but `text`: it also runs beside the writer.
SegmentsRead readSegments(const QString& text) {
    // Beyond this size the general reader alone decides, as it always did.
    if (text.size() < (16 << 20))
        if (auto read = CompactSegments(text).read()) return std::move(*read);
    SegmentsRead read;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        read.outcome = SegmentsRead::Outcome::unreadable;
        return read;
    }
    const QJsonArray array = document.array();
    const QString speakerColumn = QStringLiteral("speakerId");
    try {
        for (const QJsonValue& element : array) {
            if (!element.isObject()) throw SyncDecodingError(QStringLiteral("A segment is not an object."));
            const QJsonObject object = element.toObject();
            // QJsonObject keeps its keys sorted: the same key list means the same columns.
            bool same = !read.runs.empty() && read.runs.back().columns.size() == object.size();
            if (same) {
                int i = 0;
                for (auto it = object.begin(); it != object.end() && same; ++it, ++i)
                    same = it.key() == read.runs.back().columns.at(i);
            }
            if (!same) {
                SegmentRun run;
                run.columns = object.keys();
                read.runs.push_back(std::move(run));
            }
            SegmentRun& run = read.runs.back();
            for (auto it = object.begin(); it != object.end(); ++it) {
                const SyncScalar value = SyncScalar::fromJson(it.value());
                if (it.key() == speakerColumn && value.kind != SyncScalar::Kind::null) {
                    const sql::Value stored = value.stored();
                    const QByteArray key = value.kind == SyncScalar::Kind::blob ? value.blob : value.text.toUtf8();
                    if (!read.speakers.contains(key)) {
                        read.speakers.insert(key);
                        read.speakerValues.push_back(stored);
                    }
                }
                run.values.push_back(value.stored());
            }
            ++run.rows;
        }
    } catch (const SyncDecodingError&) {
        read.outcome = SegmentsRead::Outcome::unreadable;
        read.runs.clear();
        return read;
    }
    return read;
}

// A readable transcript naming a column the segment table lacks is not written.
void checkColumns(SegmentsRead& read, const QHash<QString, QString>& columns) {
    if (read.outcome != SegmentsRead::Outcome::ok) return;
    for (const SegmentRun& run : read.runs)
        for (const QString& name : run.columns)
            if (!columns.contains(name.toLower())) {
                read.outcome = SegmentsRead::Outcome::unknownColumn;
                return;
            }
}

// Inserts the segments in few statements, each writing many rows. Every statement of a
// transaction that touches the full-text index makes SQLite's FTS5 flush its pending terms, so
// one statement per segment costs a flush per segment. Row counts are powers of two up to 256,
// so that a handful of statement texts serve every transcript.
void insertSegments(sql::Connection& db, const std::vector<SegmentRun>& runs, const QHash<QString, QString>& columns) {
    for (const SegmentRun& run : runs) {
        QStringList names;
        for (const QString& name : run.columns)
            names << quotedName(columns.value(name.toLower()));
        const QString row = QLatin1Char('(') + QStringList(names.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                            QLatin1Char(')');
        const std::size_t width = std::size_t(names.size());
        std::size_t next = 0;
        while (next < run.rows) {
            std::size_t rows = 1;
            while (rows * 2 <= std::min<std::size_t>(run.rows - next, 256))
                rows *= 2;
            sql::Arguments arguments(run.values.begin() + std::ptrdiff_t(next * width),
                                     run.values.begin() + std::ptrdiff_t((next + rows) * width));
            db.execute(QStringLiteral("INSERT INTO segment (%1) VALUES %2")
                           .arg(names.join(QStringLiteral(", ")), QStringList(int(rows), row).join(QLatin1Char(','))),
                       arguments);
            next += rows;
        }
    }
}

} // namespace

struct SyncShadow::SegmentsAhead::State {
    std::vector<QString> texts;
    QHash<const QChar*, std::size_t> byText; // where each text's characters are: its place
    std::vector<std::optional<SegmentsRead>> reads;
    std::vector<SegmentsRead> done; // taken and written: to be freed here
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t ready = 0; // reads[0, ready) are made
    bool reading = true;   // false once the thread read them all, or will not
    bool stop = false;

    void run() {
        for (std::size_t i = 0; i < texts.size(); ++i) {
            std::optional<SegmentsRead> read;
            try {
                read = readSegments(texts[i]);
            } catch (const std::exception&) {
                // left to the apply, which reads it itself
            }
            std::lock_guard lock(mutex);
            if (stop) break;
            reads[i] = std::move(read);
            ready = i + 1;
            changed.notify_all();
        }
        std::unique_lock lock(mutex);
        reading = false;
        changed.notify_all();
        for (;;) {
            changed.wait(lock, [&] { return stop || !done.empty(); });
            std::vector<SegmentsRead> freed = std::exchange(done, {});
            lock.unlock();
            freed.clear();
            lock.lock();
            if (stop && done.empty()) return;
        }
    }

    std::optional<SegmentsRead> take(const QString& text) {
        const auto place = byText.constFind(text.constData());
        if (place == byText.cend() || texts[*place].size() != text.size()) return std::nullopt;
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return ready > *place || !reading; });
        if (ready <= *place) return std::nullopt;
        return std::exchange(reads[*place], std::nullopt);
    }

    void discard(SegmentsRead&& read) {
        std::lock_guard lock(mutex);
        done.push_back(std::move(read));
        changed.notify_all();
    }

    std::thread thread;
};

SyncShadow::SegmentsAhead::SegmentsAhead(std::vector<QString> texts) : state_(std::make_unique<State>()) {
    state_->texts = std::move(texts);
    state_->reads.resize(state_->texts.size());
    for (std::size_t i = 0; i < state_->texts.size(); ++i)
        state_->byText.insert(state_->texts[i].constData(), i);
    try {
        state_->thread = std::thread([state = state_.get()] { state->run(); });
    } catch (const std::system_error&) {
        state_->reading = false; // no thread now: each apply reads its own
    }
}

SyncShadow::SegmentsAhead::~SegmentsAhead() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stop = true;
        state_->changed.notify_all();
    }
    if (state_->thread.joinable()) state_->thread.join();
}

void SyncShadow::upsert(const QString& table, const std::map<QString, sql::Value>& key, const SyncValues& values,
                        sql::Connection& db) {
    const QHash<QString, QString> columns = localColumns(db, table);
    const auto local = [&columns](const QString& name) {
        const auto found = columns.constFind(name.toLower());
        if (found == columns.cend()) throw SyncDecodingError(QStringLiteral("The table has no such column."));
        return quotedName(*found);
    };
    std::map<QString, sql::Value> merged;
    for (const auto& [name, value] : values)
        merged[name] = value.stored();
    for (const auto& [name, value] : key)
        merged[name] = value;

    // An existing row is updated in place with the columns the entry carries. (An INSERT with
    // ON CONFLICT would check NOT NULL on the columns it lacks before it sees the conflict.)
    QStringList assignments, conditions;
    sql::Arguments updateArguments, keyArguments;
    for (const auto& [name, value] : merged) {
        if (key.count(name)) continue;
        assignments << local(name) + QStringLiteral(" = ?");
        updateArguments.push_back(value);
    }
    for (const auto& [name, value] : key) {
        conditions << local(name) + QStringLiteral(" = ?");
        keyArguments.push_back(value);
    }
    const QString where = conditions.join(QStringLiteral(" AND "));
    if (!assignments.isEmpty()) {
        updateArguments.insert(updateArguments.end(), keyArguments.begin(), keyArguments.end());
        db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quotedName(table), assignments.join(QStringLiteral(", ")), where),
                   updateArguments);
        if (db.changes() > 0) return;
    } else if (db.exists(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(quotedName(table), where), keyArguments)) {
        return;
    }
    QStringList names, marks;
    sql::Arguments arguments;
    for (const auto& [name, value] : merged) {
        names << local(name);
        marks << QStringLiteral("?");
        arguments.push_back(value);
    }
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quotedName(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               arguments);
}

void SyncShadow::deleteRow(const SyncTable& table, const QString& uuid, const SyncValues& fields, sql::Connection& db) {
    switch (table.kind) {
    case SyncTable::Kind::transcript:
        return; // segments go with their meeting
    case SyncTable::Kind::links: {
        QStringList conditions;
        sql::Arguments arguments;
        for (const QString& column : table.linkKey) {
            const auto value = fields.find(column);
            if (value == fields.end()) return;
            conditions << quotedName(column) + QStringLiteral(" = ?");
            arguments.push_back(value->second.stored());
        }
        db.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quotedName(table.table), conditions.join(QStringLiteral(" AND "))),
                   arguments);
        return;
    }
    case SyncTable::Kind::rows:
        if (auto id = canonicalUuid(uuid))
            db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(quotedName(table.table)), sql::args(*id));
        return;
    }
}

SyncShadow::ApplyGroup::ApplyGroup(SegmentsAhead* ahead) : outer_(groupColumns), outerAhead_(groupAhead) {
    groupColumns = &columns_;
    groupAhead = ahead ? ahead->state_.get() : nullptr;
}

SyncShadow::ApplyGroup::~ApplyGroup() {
    groupColumns = outer_;
    groupAhead = outerAhead_;
}

void SyncShadow::deferSegmentIndex(sql::Connection& db) {
    db.execute(QStringLiteral("INSERT OR IGNORE INTO segmentSearchDeferral (id) VALUES (1)"));
}

void SyncShadow::indexDeferredSegments(sql::Connection& db) {
    // In rowid order, as the triggers would have added them; the deferral ends first, so that
    // nothing written from here on is noted.
    db.execute(QStringLiteral("DELETE FROM segmentSearchDeferral"));
    // Group after group of a received library, FTS5 would merge its index pieces each time four
    // of a size gathered (its "automerge"), rewriting the same terms again and again: meanwhile
    // it waits for sixteen. Set back before the commit, whose flush then has nothing left to add;
    // later writes merge the pieces as usual.
    const qint64 merging = db.fetchValue<qint64>(QStringLiteral("SELECT v FROM segmentSearch_config WHERE k = 'automerge'"))
                               .value_or(defaultSearchMerging);
    db.execute(QStringLiteral("INSERT INTO segmentSearch (segmentSearch, rank) VALUES ('automerge', ?)"),
               sql::args(receivedSearchMerging));
    db.execute(QStringLiteral("INSERT INTO segmentSearch (rowid, text) SELECT s.rowid, s.text FROM segmentSearchPending p "
                              "JOIN segment s ON s.rowid = p.segmentRowid ORDER BY p.segmentRowid"));
    // A write of the index itself: FTS5 adds its pending terms first, still under the setting above.
    db.execute(QStringLiteral("INSERT INTO segmentSearch (segmentSearch, rank) VALUES ('automerge', ?)"), sql::args(merging));
    db.execute(QStringLiteral("DELETE FROM segmentSearchPending"));
}

bool SyncShadow::apply(const SyncTable& table, const QString& uuid, const SyncEntry& entry, bool isDeleted,
                       const SyncTick& tick, sql::DatabaseWriter& writer) {
    return writer.write([&](sql::Connection& db) { return apply(table, uuid, entry, isDeleted, tick, db); });
}

bool SyncShadow::apply(const SyncTable& table, const QString& uuid, const SyncEntry& entry, bool isDeleted,
                       const SyncTick& tick, sql::Connection& db) {
    SyncValues values;
    for (const auto& [name, field] : entry.fields)
        values.emplace(name, field.value);

    if (isDeleted) {
        // Our own deletion that won the merge has still to be sent when it was waiting.
        const RowShadow before = shadow(table.collection, uuid, db);
        const auto ours = before.find(deletionField);
        const QString stamp = entry.deleted.value_or(QString());
        const bool unsent = ours != before.end() && ours->second.pending && ours->second.stamp == stamp;
        deleteRow(table, uuid, values, db);
        record(db, table.collection, uuid, deletionField, ShadowState{QString(), stamp, unsent});
        return true;
    }

    SyncValues kept;
    for (const auto& [name, value] : values)
        if (!table.localOnly.contains(name)) kept.emplace(name, value);

    // Reads first: nothing is written unless every check passes.
    const bool isTranscript = table.kind == SyncTable::Kind::transcript;
    const QHash<QString, QString> columns = localColumns(db, isTranscript ? QStringLiteral("segment") : table.table);
    if (!isTranscript && !namesKnown(columns, kept)) return false;
    if (!kept.empty()) {
        for (const auto& [column, parent] : table.parents) {
            const auto value = kept.find(column);
            if (value == kept.end() || value->second.kind == SyncScalar::Kind::null) continue;
            if (!rowExists(db, parent, value->second.stored())) return false;
        }
    }
    std::optional<QUuid> id;
    if (table.kind != SyncTable::Kind::links) {
        id = canonicalUuid(uuid);
        if (!id) return true;
    }
    SegmentsRead segments;
    if (isTranscript) {
        if (!rowExists(db, QStringLiteral("meeting"), sql::encode(*id))) return false;
        const auto text = kept.find(segmentsField);
        if (text == kept.end() || text->second.kind != SyncScalar::Kind::text) return true;
        std::optional<SegmentsRead> read = groupAhead ? groupAhead->take(text->second.text) : std::nullopt;
        segments = read ? std::move(*read) : readSegments(text->second.text);
        checkColumns(segments, columns);
        if (segments.outcome == SegmentsRead::Outcome::unreadable) return true;
        if (segments.outcome == SegmentsRead::Outcome::unknownColumn) return false;
        for (const sql::Value& speaker : segments.speakerValues)
            if (!rowExists(db, QStringLiteral("speaker"), speaker)) return false;
    }

    // Fields edited here after the pass collected the table keep their local value.
    const RowShadow known = shadow(table.collection, uuid, db);
    const std::optional<SyncValues> current = currentRow(table, uuid, kept, db);
    std::map<QString, SyncScalar> keptHere;
    if (current) {
        for (const auto& [name, incoming] : kept) {
            // Also when the value equals the incoming one: a merge of two records with the same
            // stamp keeps the local value, which may be an edit (such as losing notes kept by an
            // earlier apply of this pass) that no pass has stamped yet.
            const auto now = current->find(name);
            if (now == current->end()) continue;
            const auto state = known.find(name);
            if (state != known.end() && state->second.hash != now->second.hash()) keptHere.emplace(name, now->second);
        }
    }
    SyncValues written = kept;
    for (const auto& [name, value] : keptHere)
        written.erase(name);

    // A transcript takes about as long to hash as its segments take to write: large values are
    // hashed beside the writes, and the writer is held that much less.
    std::map<QString, std::future<QString>> hashing;
    for (const auto& [name, field] : entry.fields) {
        if (field.value.kind != SyncScalar::Kind::text || field.value.text.size() < hashedBeside) continue;
        if (table.localOnly.contains(name) || keptHere.count(name)) continue;
        try {
            hashing.emplace(name, std::async(std::launch::async, [value = field.value] { return value.hash(); }));
        } catch (const std::system_error&) {
            break; // no thread now: hashed in turn below
        }
    }

    switch (table.kind) {
    case SyncTable::Kind::transcript:
        if (!keptHere.count(segmentsField)) {
            // A DELETE on segment sets up its cascades and triggers even when it finds nothing,
            // and a received library has no segments yet.
            if (db.exists(QStringLiteral("SELECT 1 FROM segment WHERE meetingId = ?"), sql::args(*id)))
                db.execute(QStringLiteral("DELETE FROM segment WHERE meetingId = ?"), sql::args(*id));
            insertSegments(db, segments.runs, columns);
        }
        if (groupAhead) groupAhead->discard(std::move(segments));
        break;
    case SyncTable::Kind::rows:
        upsert(table.table, {{QStringLiteral("id"), sql::encode(*id)}}, written, db);
        break;
    case SyncTable::Kind::links: {
        std::map<QString, sql::Value> key;
        for (const QString& column : table.linkKey) {
            const auto value = kept.find(column);
            key[column] = value == kept.end() ? sql::Value{} : value->second.stored();
        }
        upsert(table.table, key, written, db);
        break;
    }
    }

    // The row outlived a deletion made elsewhere: send it whole again, stamped after that
    // deletion, so that the devices that deleted it get every column back, not only the edit.
    const auto tombstone = known.find(deletionField);
    if (entry.deleted && (tombstone == known.end() || tombstone->second.stamp < *entry.deleted)) {
        record(db, table.collection, uuid, deletionField, ShadowState{QString(), *entry.deleted, false});
        const std::optional<SyncValues> row = currentRow(table, uuid, kept, db);
        if (row) {
            for (const auto& [name, value] : *row) {
                const auto field = entry.fields.find(name);
                QString floor = *entry.deleted;
                if (field != entry.fields.end() && floor < field->second.stamp) floor = field->second.stamp;
                record(db, table.collection, uuid, name, ShadowState{value.hash(), tick(floor), true});
            }
            return true;
        }
    }

    for (const auto& [name, field] : entry.fields) {
        if (table.localOnly.contains(name)) continue;
        const auto here = keptHere.find(name);
        if (here != keptHere.end()) {
            record(db, table.collection, uuid, name, ShadowState{here->second.hash(), tick(field.stamp), true});
            continue;
        }
        // A local edit that won the merge but has not reached the service yet (refused, or its
        // push failed) stays waiting; marking it done would keep it from every other device.
        const auto state = known.find(name);
        const bool unsent = state != known.end() && state->second.pending && state->second.stamp == field.stamp;
        const auto beside = hashing.find(name);
        const QString hash = beside != hashing.end() ? beside->second.get() : field.value.hash();
        record(db, table.collection, uuid, name, ShadowState{hash, field.stamp, unsent});
    }
    return true;
}

} // namespace storage
