/*
 * Holds the rules for targets and queued deliveries: which meetings a target accepts, which parts
 * of a payload it receives, which addresses are allowed, and how both lists are kept on disk.
 * save() encodes the lists and replaces the file through a temporary one. load() uses decode(),
 * where one bad record refuses the whole file; a file over the size bound goes through
 * salvageFile() instead, which drops bad records singly. Both ways share readTarget() and
 * readDelivery(), which throw FileUnreadable for their callers to catch. After a refusal load()
 * renames the file and continues with the salvaged records or with none.
 */
#include "DeliveryModel.h"

#include "DeliveryError.h"
#include "DeliveryFileScan.h"
#include "DeliveryText.h"
#include "NotionAPI.h"
#include "Support/PeerText.h"
#include "Support/FileDescriptors.h"
#include "Support/SortedJson.h"
#include "Support/TemporaryFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace delivery {

namespace {

// Keeps the errno value of the failed step, so that later system calls cannot change the reason
// shown; the message itself is only built when description() is called.
class DeliveryFileError : public support::Error {
public:
    DeliveryFileError(QString step, int error) : step_(std::move(step)), errno_(error) {}
    QString description() const override {
        return QStringLiteral("Die Zustellungen konnten nicht gesichert werden (%1: %2).")
            .arg(step_, QString::fromLocal8Bit(std::strerror(errno_)));
    }

private:
    QString step_;
    int errno_;
};

// save() uses the same names for clearing and for creating, so that a temporary file left by an
// interrupted save matches the pattern at the next one.
const support::TemporaryNames& deliveryTemporaryNames() {
    static const support::TemporaryNames names{QByteArrayLiteral("delivery.json."), QByteArrayLiteral("XXXXXX")};
    return names;
}

QJsonArray uuidArray(const QList<QUuid>& ids) {
    QJsonArray array;
    for (const QUuid& id : ids) array.append(uuidText(id));
    return array;
}

// Has to stay in step with readTarget(): a required key renamed here alone makes the next load
// refuse the file, and an optional one silently falls back to its default. Of the address only the
// host is written; the names for address, secret and token come from urlAccount() and its
// siblings.
QJsonObject targetObject(const DeliveryTarget& t) {
    QJsonObject o;
    o.insert(QStringLiteral("contents"), QJsonObject{{QStringLiteral("decisions"), t.contents.decisions},
                                                     {QStringLiteral("openQuestions"), t.contents.openQuestions},
                                                     {QStringLiteral("summary"), t.contents.summary},
                                                     {QStringLiteral("tasks"), t.contents.tasks}});
    o.insert(QStringLiteral("createdAt"), isoSeconds(t.createdAt));
    o.insert(QStringLiteral("enabled"), t.enabled);
    o.insert(QStringLiteral("host"), t.host);
    o.insert(QStringLiteral("id"), uuidText(t.id));
    o.insert(QStringLiteral("includeAttachments"), t.includeAttachments);
    o.insert(QStringLiteral("includeNotes"), t.includeNotes);
    o.insert(QStringLiteral("includeTranscript"), t.includeTranscript);
    o.insert(QStringLiteral("kind"), DeliveryTarget::kindText(t.kind));
    o.insert(QStringLiteral("name"), t.name);
    if (t.notion) {
        QJsonObject n{{QStringLiteral("id"), t.notion->id},
                      {QStringLiteral("isDataSource"), t.notion->isDataSource},
                      {QStringLiteral("name"), t.notion->name}};
        // Left out when unset, so that reading gives an empty optional again and not an empty
        // text.
        if (t.notion->titleProperty) n.insert(QStringLiteral("titleProperty"), *t.notion->titleProperty);
        o.insert(QStringLiteral("notion"), n);
    }
    o.insert(QStringLiteral("scopeIds"), uuidArray(t.scopeIds));
    o.insert(QStringLiteral("service"), DeliveryTarget::serviceText(t.service));
    o.insert(QStringLiteral("templateIds"), uuidArray(t.templateIds));
    return o;
}

// Counterpart of readDelivery(). Unset optional values are omitted, which the reader treats like
// null.
QJsonObject deliveryObject(const Delivery& d) {
    QJsonObject o;
    o.insert(QStringLiteral("attempts"), d.attempts);
    o.insert(QStringLiteral("createdAt"), isoSeconds(d.createdAt));
    o.insert(QStringLiteral("event"), MeetingPayload::eventText(d.event));
    o.insert(QStringLiteral("id"), uuidText(d.id));
    if (d.lastAttemptAt) o.insert(QStringLiteral("lastAttemptAt"), isoSeconds(*d.lastAttemptAt));
    if (d.meetingId) o.insert(QStringLiteral("meetingId"), uuidText(*d.meetingId));
    if (d.nextAttemptAt) o.insert(QStringLiteral("nextAttemptAt"), isoSeconds(*d.nextAttemptAt));
    if (d.problem) o.insert(QStringLiteral("problem"), *d.problem);
    o.insert(QStringLiteral("status"), Delivery::statusText(d.status));
    if (d.statusCode) o.insert(QStringLiteral("statusCode"), *d.statusCode);
    o.insert(QStringLiteral("targetId"), uuidText(d.targetId));
    o.insert(QStringLiteral("targetName"), d.targetName);
    return o;
}

// Reading: any failure makes the whole file unreadable.
struct FileUnreadable {};

// Null counts as missing here and in present(), so a required key with null refuses the record
// while an optional one keeps its default.
QJsonValue need(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull()) throw FileUnreadable{};
    return v;
}
bool present(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    return !v.isUndefined() && !v.isNull();
}
QString needText(const QJsonObject& o, const char* key) {
    const QJsonValue v = need(o, key);
    if (!v.isString()) throw FileUnreadable{};
    return v.toString();
}
bool needBool(const QJsonObject& o, const char* key) {
    const QJsonValue v = need(o, key);
    if (!v.isBool()) throw FileUnreadable{};
    return v.toBool();
}
int needInt(const QJsonObject& o, const char* key) {
    const QJsonValue v = need(o, key);
    if (!v.isDouble()) throw FileUnreadable{};
    const double d = v.toDouble();
    // JSON numbers arrive as doubles. A fraction does not survive the cast: 1.5 becomes 1, the
    // comparison fails and the record is refused instead of rounded.
    if (d != static_cast<double>(static_cast<int>(d))) throw FileUnreadable{};
    return static_cast<int>(d);
}
QDateTime needDate(const QJsonValue& v) {
    const auto date = readIsoSeconds(v);
    if (!date) throw FileUnreadable{};
    return *date;
}
QUuid needUuid(const QJsonValue& v) {
    const auto id = readUuid(v);
    if (!id) throw FileUnreadable{};
    return *id;
}
// One bad id refuses the whole list. Skipping it could leave the list empty, and an empty list
// means "no restriction" in accepts().
QList<QUuid> needUuids(const QJsonValue& v) {
    if (!v.isArray()) throw FileUnreadable{};
    QList<QUuid> ids;
    for (const QJsonValue& e : v.toArray()) ids << needUuid(e);
    return ids;
}
QJsonObject needObject(const QJsonValue& v) {
    if (!v.isObject()) throw FileUnreadable{};
    return v.toObject();
}

// The keys tested with present() may be absent and then keep the defaults of DeliveryTarget; the
// others are required. An optional key that is there must still have the right type, and
// `contents` must then name its four switches in full.
DeliveryTarget readTarget(const QJsonObject& o) {
    DeliveryTarget t;
    if (present(o, "contents")) {
        const QJsonObject c = needObject(o.value(QStringLiteral("contents")));
        // Filled by position, in the order summary, decisions, tasks, openQuestions, which is not
        // the order targetObject() writes. All four are bools, so a swap would compile unnoticed.
        t.contents = {needBool(c, "summary"), needBool(c, "decisions"), needBool(c, "tasks"),
                      needBool(c, "openQuestions")};
    }
    t.createdAt = needDate(need(o, "createdAt"));
    t.enabled = needBool(o, "enabled");
    t.host = needText(o, "host");
    t.id = needUuid(need(o, "id"));
    if (present(o, "includeAttachments")) t.includeAttachments = needBool(o, "includeAttachments");
    if (present(o, "includeNotes")) t.includeNotes = needBool(o, "includeNotes");
    t.includeTranscript = needBool(o, "includeTranscript");
    const auto kind = DeliveryTarget::kindFromText(needText(o, "kind"));
    if (!kind) throw FileUnreadable{};
    t.kind = *kind;
    t.name = needText(o, "name");
    if (present(o, "notion")) {
        const QJsonObject n = needObject(o.value(QStringLiteral("notion")));
        // Also filled by position; the nullopt holds the place of the title property, which the
        // next line sets if it is stored.
        NotionDestination d{needText(n, "id"), needBool(n, "isDataSource"), std::nullopt, needText(n, "name")};
        if (present(n, "titleProperty")) d.titleProperty = needText(n, "titleProperty");
        t.notion = d;
    }
    if (present(o, "scopeIds")) t.scopeIds = needUuids(o.value(QStringLiteral("scopeIds")));
    const auto service = DeliveryTarget::serviceFromText(needText(o, "service"));
    if (!service) throw FileUnreadable{};
    t.service = *service;
    // Unlike `scopeIds` this key must exist, though its list may be empty.
    t.templateIds = needUuids(need(o, "templateIds"));
    return t;
}

// Expects the keys deliveryObject() writes. An unknown event or status text is refused like a
// missing one, because there is no neutral value to put in its place.
Delivery readDelivery(const QJsonObject& o) {
    Delivery d;
    d.attempts = needInt(o, "attempts");
    d.createdAt = needDate(need(o, "createdAt"));
    const auto event = MeetingPayload::eventFromText(needText(o, "event"));
    if (!event) throw FileUnreadable{};
    d.event = *event;
    d.id = needUuid(need(o, "id"));
    if (present(o, "lastAttemptAt")) d.lastAttemptAt = needDate(o.value(QStringLiteral("lastAttemptAt")));
    if (present(o, "meetingId")) d.meetingId = needUuid(o.value(QStringLiteral("meetingId")));
    if (present(o, "nextAttemptAt")) d.nextAttemptAt = needDate(o.value(QStringLiteral("nextAttemptAt")));
    if (present(o, "problem")) d.problem = needText(o, "problem");
    const auto status = Delivery::statusFromText(needText(o, "status"));
    if (!status) throw FileUnreadable{};
    d.status = *status;
    if (present(o, "statusCode")) d.statusCode = needInt(o, "statusCode");
    d.targetId = needUuid(need(o, "targetId"));
    d.targetName = needText(o, "targetName");
    return d;
}

// ---- Reading a file over its bound ----

// A salvage reads at most this much of a file; what lies beyond counts as unreadable.
constexpr qint64 maxSalvageBytes = 256ll << 20;
// What of each list is kept, counted in the records' text: together far below the file's bound,
// so that the kept records fit the file again and memory stays bounded.
constexpr qsizetype salvagedBytesPerList = DeliveryFile::maxFileBytes / 4;
// Limit for a `problem` text that the scan had already cut; a text that came through whole is not
// shortened to it.
constexpr qsizetype maxProblemLength = 1000;

// Result and running totals of one salvage. The byte counts cover kept records only and are
// measured in the scan's text, while the lost counts take in broken, oversized and surplus records
// alike.
struct FileSalvage {
    DeliveryFile file;
    int targetsLost = 0;
    int deliveriesLost = 0;
    int textsCut = 0;
    bool restUnread = false;
    qsizetype targetBytes = 0;
    qsizetype deliveryBytes = 0;
};

// A text the scan cut to its start is still a usable name; anything else cut stays unreadable.
void restoreCut(QJsonObject& o, const char* key, qsizetype maxLength, int& cut) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isObject()) return;
    const QJsonObject marker = v.toObject();
    const QJsonValue start = marker.value(QString(QChar(0)));
    if (marker.size() != 1 || !start.isString()) return;
    o.insert(QLatin1String(key), support::withoutBidiControls(start.toString(), maxLength));
    ++cut;
}

// Called by the scan once for each finished entry. An entry ends up either in the file or in the
// lost count of its list, never in both.
void takeEntry(FileSalvage& s, DeliveryFileScan::Section section, const QByteArray& text) {
    const bool target = section == DeliveryFileScan::Section::targets;
    int& lost = target ? s.targetsLost : s.deliveriesLost;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (text.isEmpty() || !document.isObject()) {
        ++lost;
        return;
    }
    qsizetype& kept = target ? s.targetBytes : s.deliveryBytes;
    // Each list has its own budget, so a flood of deliveries cannot push out the targets. A record
    // that does not fit is lost, but a smaller one after it may still be kept.
    if (kept + text.size() > salvagedBytesPerList) {
        ++lost;
        return;
    }
    QJsonObject o = document.object();
    // Counted apart first: if the record turns out unreadable, its shortened texts must not show
    // up in the message.
    int cut = 0;
    try {
        if (target) {
            restoreCut(o, "name", NotionAPI::maxNameLength, cut);
            if (o.value(QStringLiteral("notion")).isObject()) {
                QJsonObject n = o.value(QStringLiteral("notion")).toObject();
                restoreCut(n, "name", NotionAPI::maxNameLength, cut);
                // `n` is a copy, so the restored name has to be put back into the record.
                o.insert(QStringLiteral("notion"), n);
            }
            s.file.targets << readTarget(o);
        } else {
            restoreCut(o, "targetName", NotionAPI::maxNameLength, cut);
            restoreCut(o, "problem", maxProblemLength, cut);
            s.file.deliveries << readDelivery(o);
        }
        s.textsCut += cut;
        // Reached only when the record was read without a throw; a refused one uses up none of the
        // budget.
        kept += text.size();
    } catch (const FileUnreadable&) {
        ++lost;
    }
}

// Every record of the file that can be read within bounded memory; nothing when the file cannot
// be opened as a regular file.
std::optional<FileSalvage> salvageFile(const QString& path) {
    // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link. O_NONBLOCK
    // keeps the open from waiting for a writer if the path is a FIFO, which the check for a
    // regular file then turns away.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    // Closes the descriptor on every way out, including the early return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    FileSalvage s;
    DeliveryFileScan scan([&s](DeliveryFileScan::Section section, const QByteArray& text) { takeEntry(s, section, text); });
    qint64 total = 0;
    char buffer[65536];
    while (total < maxSalvageBytes) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file and a read error both end the loop; the records found so far are kept, and
        // complete() shows below whether the root object was closed.
        if (n <= 0) break;
        total += n;
        // False also means that the root object has ended, so whatever follows its closing brace
        // is not read.
        if (!scan.feed(buffer, n)) break;
    }
    s.restUnread = !scan.complete();
    // An entry still open when reading stopped never reached takeEntry(), so it is added to the
    // losses here.
    if (scan.entryOpen()) ++(scan.openSection() == DeliveryFileScan::Section::targets ? s.targetsLost : s.deliveriesLost);
    // A missing or unusable version does not stop the salvage; the next save writes the current
    // one anyway.
    s.file.version = scan.version().value_or(DeliveryFile::currentVersion);
    return s;
}

// German uses the plural for zero too: 0 gives "0 Ziele", 1 gives "1 Ziel" and 2 gives "2 Ziele".
QString countedRecords(int n, const char* one, const char* many) {
    return QString::number(n) + u' ' + QString::fromUtf8(n == 1 ? one : many);
}

// Builds the message from the counters and adds a clause only where there is something to tell.
// With 3 targets and 1 delivery kept and 2 deliveries lost it reads "Übernommen wurden 3 Ziele und
// 1 Zustellung; nicht lesbar waren 0 Ziele und 2 Zustellungen."
QString lossText(const FileSalvage& s, const QString& asideName) {
    QString text = QStringLiteral("Die Datei der Zustellungen war zu groß. Übernommen wurden %1 und %2")
                       .arg(countedRecords(s.file.targets.size(), "Ziel", "Ziele"),
                            countedRecords(s.file.deliveries.size(), "Zustellung", "Zustellungen"));
    if (s.targetsLost || s.deliveriesLost)
        text += QStringLiteral("; nicht lesbar waren %1 und %2")
                    .arg(countedRecords(s.targetsLost, "Ziel", "Ziele"),
                         countedRecords(s.deliveriesLost, "Zustellung", "Zustellungen"));
    text += u'.';
    if (s.textsCut)
        text += s.textsCut == 1 ? QStringLiteral(" 1 zu langer Text wurde gekürzt.")
                                : QStringLiteral(" %1 zu lange Texte wurden gekürzt.").arg(s.textsCut);
    if (s.restUnread) text += QStringLiteral(" Der Rest der Datei ließ sich nicht lesen.");
    text += QStringLiteral(" Die ganze Datei liegt unverändert als „%1“ daneben.").arg(asideName);
    return text;
}

} // namespace

// ---- Target ----

QString DeliveryTarget::kindText(Kind kind) {
    // These texts are stored in the file, so changing one makes existing files unreadable. With no
    // default branch, a compiler that checks enum switches can point out a new kind.
    switch (kind) {
    case Kind::webhook: return QStringLiteral("webhook");
    case Kind::slack: return QStringLiteral("slack");
    case Kind::notion: return QStringLiteral("notion");
    case Kind::teams: return QStringLiteral("teams");
    }
    return {};
}

// Searches through kindText(), so both directions share one spelling. A new kind must be added to
// this list too: otherwise it would be written, but refused when read. Upper and lower case
// matter.
std::optional<DeliveryTarget::Kind> DeliveryTarget::kindFromText(const QString& text) {
    for (Kind kind : {Kind::webhook, Kind::slack, Kind::notion, Kind::teams})
        if (kindText(kind) == text) return kind;
    return std::nullopt;
}

QString DeliveryTarget::serviceText(Service service) {
    switch (service) {
    case Service::zapier: return QStringLiteral("zapier");
    case Service::make: return QStringLiteral("make");
    case Service::n8n: return QStringLiteral("n8n");
    case Service::custom: return QStringLiteral("custom");
    }
    return {};
}

// Same scheme as kindFromText(), with the same need to extend the list for a new service.
std::optional<DeliveryTarget::Service> DeliveryTarget::serviceFromText(const QString& text) {
    for (Service service : {Service::zapier, Service::make, Service::n8n, Service::custom})
        if (serviceText(service) == text) return service;
    return std::nullopt;
}

// An empty list accepts any meeting, even one without a template. Once templates are chosen, a
// meeting without one is refused.
bool DeliveryTarget::accepts(const std::optional<QUuid>& templateId) const {
    if (templateIds.isEmpty()) return true;
    return templateId && templateIds.contains(*templateId);
}

// Both conditions must hold, but within the chain one match is enough: with scope B chosen, the
// chain A, B passes and the chain A alone does not. An empty chain passes only when no scope is
// chosen.
bool DeliveryTarget::accepts(const std::optional<QUuid>& templateId, const QList<QUuid>& chain) const {
    if (!accepts(templateId)) return false;
    if (scopeIds.isEmpty()) return true;
    for (const QUuid& id : chain)
        if (scopeIds.contains(id)) return true;
    return false;
}

// Works on its own copy, so the caller can trim the same payload for several targets. The brief
// goes together with the summary, while notes and attachments are reset to "not there" rather than
// to an empty value.
MeetingPayload DeliveryTarget::trimmed(MeetingPayload payload) const {
    auto& m = payload.meeting;
    if (!contents.summary) {
        m.summaryMarkdown.clear();
        m.brief.reset();
    }
    if (!contents.decisions) m.decisions.clear();
    if (!contents.tasks) m.tasks.clear();
    if (!contents.openQuestions) m.openQuestions.clear();
    if (!includeNotes) m.notes.reset();
    if (!includeAttachments) m.attachments.reset();
    return payload;
}

// The three names differ only in their ending and depend on the id alone, so renaming a target
// does not lose its entries. Changing the pattern would leave values stored under the old names
// unreachable.
QString DeliveryTarget::urlAccount() const { return QStringLiteral("delivery.") + uuidText(id) + QStringLiteral(".url"); }
QString DeliveryTarget::secretAccount() const { return QStringLiteral("delivery.") + uuidText(id) + QStringLiteral(".secret"); }
QString DeliveryTarget::tokenAccount() const { return QStringLiteral("delivery.") + uuidText(id) + QStringLiteral(".token"); }

// ---- Delivery ----

QString Delivery::statusText(Status status) {
    switch (status) {
    case Status::waiting: return QStringLiteral("waiting");
    case Status::sent: return QStringLiteral("sent");
    case Status::failed: return QStringLiteral("failed");
    }
    return {};
}

// Follows kindFromText(): a new status belongs in this list as well as in statusText().
std::optional<Delivery::Status> Delivery::statusFromText(const QString& text) {
    for (Status status : {Status::waiting, Status::sent, Status::failed})
        if (statusText(status) == text) return status;
    return std::nullopt;
}

// ---- File ----

QByteArray DeliveryFile::encoded() const {
    QJsonArray targetList, deliveryList;
    for (const auto& t : targets) targetList.append(targetObject(t));
    for (const auto& d : deliveries) deliveryList.append(deliveryObject(d));
    // Writes the current version and not the `version` member, so a file read with another number
    // changes it at the next save.
    const QJsonObject o{{QStringLiteral("deliveries"), deliveryList},
                        {QStringLiteral("targets"), targetList},
                        {QStringLiteral("version"), currentVersion}};
    return support::SortedJson::pretty(o) + '\n';
}

// All or nothing: a partly filled `file` is never returned. The version must be an integer but is
// not compared with the current one.
std::optional<DeliveryFile> DeliveryFile::decode(const QByteArray& bytes) {
    const auto object = support::SortedJson::readObject(bytes);
    if (!object) return std::nullopt;
    try {
        DeliveryFile file;
        file.version = needInt(*object, "version");
        const QJsonValue targets = need(*object, "targets");
        const QJsonValue deliveries = need(*object, "deliveries");
        if (!targets.isArray() || !deliveries.isArray()) return std::nullopt;
        for (const QJsonValue& v : targets.toArray()) file.targets << readTarget(needObject(v));
        for (const QJsonValue& v : deliveries.toArray()) file.deliveries << readDelivery(needObject(v));
        return file;
    } catch (const FileUnreadable&) {
        return std::nullopt;
    }
}

// Does not throw FileUnreadable. A missing file is a normal first start and gives an empty result
// without renaming anything; `loss` is set only after a salvage and may be null.
DeliveryFile DeliveryFile::load(const QString& path, QString* loss) {
    // The reason for a failed read is taken from errno, so a value left over from an earlier call
    // must not be mistaken for it.
    errno = 0;
    const std::optional<QByteArray> bytes = support::readRegularFile(path, maxFileBytes);
    if (!bytes && errno == ENOENT) return DeliveryFile();
    // A link or an unreadable file is set aside like a bad record: never read through. A file over
    // the bound is not held whole either, but what of it can be read record by record is kept.
    const bool tooLarge = !bytes && errno == EFBIG;
    const std::optional<DeliveryFile> read = bytes ? decode(*bytes) : std::nullopt;
    if (read) return *read;
    // Has to come before the renaming, since the salvage opens the file by its original path.
    const std::optional<FileSalvage> salvaged = tooLarge ? salvageFile(path) : std::nullopt;
    // Kept under another name: one bad record must not cost the user every target at the next save.
    const QString aside = path + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QFile::rename(path, aside);
    if (!salvaged) return DeliveryFile();
    if (loss) *loss = lossText(*salvaged, QFileInfo(aside).fileName());
    return salvaged->file;
}

// Throws DeliveryFileError naming the step that failed. The existing file is not touched before
// the last step, so a failure while creating or writing leaves the earlier state in place.
void DeliveryFile::save(const QString& path) const {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir(folder).exists()) {
        // mkpath() reports only success or failure, so errno may be 0 here; EACCES then keeps the
        // message from naming "success" as the reason.
        if (!QDir().mkpath(folder)) throw DeliveryFileError(QStringLiteral("Ordner"), errno ? errno : EACCES);
        // Only a folder created just now is limited to its owner; the permissions of an existing
        // one are left alone.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Runs before the new temporary file is created, because that one matches the same pattern.
    support::removeStaleTemporaries(folder, deliveryTemporaryNames());
    auto temporary = support::TemporaryFile::create(folder, deliveryTemporaryNames());
    if (!temporary) throw DeliveryFileError(QStringLiteral("Anlegen"), errno);
    if (!temporary->writeAndSync(encoded())) throw DeliveryFileError(QStringLiteral("Schreiben"), errno);
    if (!temporary->replace(path)) throw DeliveryFileError(QStringLiteral("Ersetzen"), errno);
}

void trimDeliveries(QList<Delivery>& deliveries) {
    // In place and in order: the list holds every waiting delivery, so copying it per save would
    // cost more than the sending.
    int finished = 0;
    // The counter moves only for finished deliveries, as && skips it for the others. The first 50
    // finished ones in list order stay: with 60 of them, the last 10 go. Which ones survive
    // therefore depends on the order of the list alone.
    deliveries.removeIf([&finished](const Delivery& d) { return d.finished() && ++finished > 50; });
}

void DeliveryFile::trim() {
    trimDeliveries(deliveries);
}

// ---- Address rules ----

namespace DeliveryURL {

namespace {
// Compared with a dot in front, so a host has to be a subdomain of one of these.
const char* const teamsDomains[] = {"logic.azure.com", "api.powerplatform.com", "powerautomate.com"};
}

bool isLoopbackHost(const QString& host) {
    const QString lower = host.toLower();
    return lower == u"localhost" || lower == u"127.0.0.1" || lower == u"::1";
}

// Returns either the parsed address, without surrounding spaces, or the reason for refusing it.
// Plain http is accepted for the local machine only; elsewhere it gets its own answer, notHTTPS,
// so that the caller can tell it from a malformed address.
Check validate(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return Problem::empty;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid()) return Problem::invalid;
    if (url.scheme().isEmpty()) return Problem::invalid;
    if (url.host(QUrl::FullyEncoded).isEmpty()) return Problem::invalid;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"https") return url;
    if (scheme == u"http") {
        if (isLoopbackHost(url.host(QUrl::FullyEncoded))) return url;
        return Problem::notHTTPS;
    }
    return Problem::invalid;
}

// The general rule comes first and its answer is passed on, so http to another machine is reported
// as notHTTPS and not as invalid. The host must then match exactly; a subdomain does not pass.
Check validateSlack(const QString& text) {
    Check general = validate(text);
    if (!std::holds_alternative<QUrl>(general)) return general;
    const QString host = std::get<QUrl>(general).host(QUrl::FullyEncoded).toLower();
    if (host == QLatin1String(slackHost) || isLoopbackHost(host)) return general;
    return Problem::invalid;
}

Check validateTeams(const QString& text) {
    Check general = validate(text);
    if (!std::holds_alternative<QUrl>(general)) return general;
    const QUrl& url = std::get<QUrl>(general);
    const QString host = url.host(QUrl::FullyEncoded).toLower();
    // Comes before the check of the written scheme, so that a local http address is still
    // accepted.
    if (isLoopbackHost(host)) return general;
    // QUrl lower-cases the scheme; the text as written decides.
    if (!text.trimmed().startsWith(QStringLiteral("https:"))) return Problem::invalid;
    // The added dot makes the match end at a label border: `x.logic.azure.com` passes, while
    // `mylogic.azure.com` and the bare `logic.azure.com` do not.
    for (const char* domain : teamsDomains)
        if (host.endsWith(u'.' + QLatin1String(domain))) return general;
    return Problem::invalid;
}

// Webhook and Notion targets have no host rule of their own and fall to the general one, as would
// a kind added later without a case here.
Check validate(const QString& text, DeliveryTarget::Kind kind) {
    switch (kind) {
    case DeliveryTarget::Kind::slack: return validateSlack(text);
    case DeliveryTarget::Kind::teams: return validateTeams(text);
    default: return validate(text);
    }
}

} // namespace DeliveryURL

} // namespace delivery
