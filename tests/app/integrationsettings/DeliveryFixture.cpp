/*
 * Lets view tests act on a real delivery centre and then check what it left in its file, the
 * keyring, the receiver's log and the clipboard. DeliveryFixtures starts the bus and the Secret
 * Service once and passes any start problem on to the single fixture it keeps alive. After a
 * problem the fixture has no centre, library or database, so a test must ask ready() before it
 * calls anything that uses them. Ids go to QML as text without braces and are parsed again on the
 * way back.
 */
#include "DeliveryFixture.h"

#include "App/Sources/IntegrationSettings/IntegrationServices.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "Delivery/DeliverySender.h"
#include "Platform/LibsecretBackend.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Keychain/Keychain.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlEngine>

using namespace delivery;

// The receiver has to run before makeCenter(), which builds the centre with the receiver's
// address. The first problem met ends the construction and is kept for problem(). The random part
// of the service name separates this fixture's keyring items from those of earlier ones.
DeliveryFixture::DeliveryFixture(QString startProblem)
    : problem_(std::move(startProblem)),
      service_(QStringLiteral("veskara.settings-test.") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    if (!problem_.isEmpty()) return;
    QString error;
    if (!receiver_.start(&error)) {
        problem_ = error;
        return;
    }
    database_ = storage::AppDatabase::open(dir_.file(QStringLiteral("veskara.sqlite")));
    library_ = std::make_unique<app::LibraryModel>(database_);
    keychain_ = std::make_shared<storage::Keychain>(std::make_shared<platform::LibsecretBackend>());
    makeCenter();
}

// Serves the first start and the restart alike: file, keyring service and receiver stay the same,
// so a new centre finds what the one before it stored.
void DeliveryFixture::makeCenter() {
    // The callback captures this and reads database_, so the centre must not outlive the fixture.
    center_ = std::make_unique<DeliveryCenter>(
        dir_.file(QStringLiteral("delivery.json")), storage::KeychainStore(service_, keychain_),
        std::make_shared<NetworkDeliveryTransport>(support::Clock::system()), QStringLiteral("veskara 1.0 (7)"),
        DeliveryRequest::retryDelays, QUrl(receiver_.url(QStringLiteral("/v1/"))),
        [this](const QUuid& meetingId, const DeliveryTarget&, const QUuid& deliveryId)
            -> std::optional<DeliveryCenter::SourceAnswer> {
            // The meeting is read when the centre asks, not when the send is queued by the test.
            // An id the database does not know gives no answer; otherwise the payload carries only
            // id, title and start.
            const auto meeting = database_->meeting(meetingId);
            if (!meeting) return std::nullopt;
            MeetingPayload::Meeting m;
            m.id = meetingId;
            m.title = meeting->title;
            m.startedAt = meeting->startedAt;
            return DeliveryCenter::SourceAnswer{MeetingPayload(MeetingPayload::Event::meetingSummarized, deliveryId,
                                                               QDateTime::currentDateTimeUtc(), "app", m),
                                                std::nullopt};
        });
    // Raw pointers are installed, so whoever replaces or destroys the centre has to uninstall them
    // first.
    integrationsettings::IntegrationServices::install({center_.get(), library_.get()});
}

// The old centre is uninstalled and destroyed before the file is touched, so that it can neither
// be used by a view nor write over the change. The targets already stored are loaded and kept,
// with the huge one added at the end.
void DeliveryFixture::restartWithOversizedFile() {
    integrationsettings::IntegrationServices::install({});
    center_.reset();
    const QString path = dir_.file(QStringLiteral("delivery.json"));
    DeliveryFile file = DeliveryFile::load(path);
    DeliveryTarget huge;
    huge.id = QUuid::createUuid();
    huge.name = QStringLiteral("Zu groß");
    // 17 << 20 is 17,825,792 characters, each one byte in the file.
    huge.host = QString(17 << 20, u'h');
    huge.createdAt = QDateTime::currentDateTimeUtc();
    file.targets << huge;
    file.save(path);
    makeCenter();
}

// Takes the services back before their objects go, and the centre before the library. The
// database, the receiver and the directory follow as members. After a failed start the resets find
// nothing to do.
DeliveryFixture::~DeliveryFixture() {
    integrationsettings::IntegrationServices::install({});
    center_.reset();
    library_.reset();
}

// An unknown kind text becomes a webhook. The address is handed to the centre beside the target
// and is not one of the fields set here.
QString DeliveryFixture::addTarget(const QString& kind, const QString& name, const QString& path) {
    DeliveryTarget target;
    target.id = QUuid::createUuid();
    target.kind = DeliveryTarget::kindFromText(kind).value_or(DeliveryTarget::Kind::webhook);
    target.name = name;
    target.createdAt = QDateTime::currentDateTimeUtc();
    target.enabled = true;
    center_->add(target, receiver_.url(path));
    return target.id.toString(QUuid::WithoutBraces);
}

// What a check of the Notion database would have found is filled in by hand. The token goes to the
// centre as a separate argument, as the address does in addTarget().
QString DeliveryFixture::addNotionTarget(const QString& name, const QString& destination) {
    DeliveryTarget target;
    target.id = QUuid::createUuid();
    target.name = name;
    target.createdAt = QDateTime::currentDateTimeUtc();
    target.enabled = true;
    target.includeTranscript = true;
    target.notion = NotionDestination{QStringLiteral("fedcba98-7654-3210-fedc-ba9876543210"), true,
                                      QStringLiteral("Name"), destination};
    center_->addNotion(target, QStringLiteral("ntn_gallery"));
    return target.id.toString(QUuid::WithoutBraces);
}

// A kind text missing from the table counts as live.
void DeliveryFixture::addUsage(const QString& provider, const QString& kind, double cost) {
    using Kind = storage::UsageRecord::Kind;
    const QHash<QString, Kind> kinds{{"live", Kind::live}, {"batch", Kind::batch}, {"summary", Kind::summary},
                                     {"chat", Kind::chat}, {"comparison", Kind::comparison}};
    storage::UsageRecord r;
    r.id = QUuid::createUuid();
    r.date = QDateTime::currentDateTimeUtc();
    r.provider = provider;
    r.kind = kinds.value(kind, Kind::live);
    r.quantity = 60;
    r.costUSD = cost;
    database_->recordUsage(r);
}

// Two of three days get records: today does, yesterday does not, the two days before it do. That
// leaves gaps in the year and 243 days with costs.
void DeliveryFixture::addYearOfUsage() {
    QList<storage::UsageRecord> records;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int back = 0; back < 365; ++back) {
        if (back % 3 == 1) continue;
        const QDateTime at = now.addDays(-back);
        const auto add = [&](const char* provider, storage::UsageRecord::Kind kind, double cost) {
            storage::UsageRecord r;
            r.id = QUuid::createUuid();
            r.date = at;
            r.provider = QString::fromLatin1(provider);
            r.kind = kind;
            r.quantity = 60;
            r.costUSD = cost;
            // Only records more than 300 days old are marked as estimates.
            r.estimated = back > 300;
            records << r;
        };
        add("soniox", storage::UsageRecord::Kind::live, 0.08 + 0.01 * (back % 5));
        add(back % 2 ? "deepgram" : "openRouterDeepgram", storage::UsageRecord::Kind::batch, 0.05);
        add("openRouter", storage::UsageRecord::Kind::summary, 0.004);
        // Questions need a day that is divisible by 4 and was not skipped above: day 0 has them,
        // day 4 is skipped since 4 % 3 is 1, and day 8 has them again.
        if (back % 4 == 0) add("openRouter", storage::UsageRecord::Kind::chat, 0.012);
    }
    database_->recordUsage(records);
}

QString DeliveryFixture::addMeeting(const QString& title) {
    storage::Meeting m;
    m.id = QUuid::createUuid();
    m.title = title;
    m.startedAt = QDateTime::currentDateTimeUtc();
    database_->startMeeting(m, {}, true);
    return m.id.toString(QUuid::WithoutBraces);
}

// Nothing is summarised here; the centre is only told so. The meeting should come from
// addMeeting(), because the callback in makeCenter() has no answer for an unknown id.
void DeliveryFixture::summarized(const QString& meetingId) {
    center_->meetingSummarized(QUuid(meetingId), std::nullopt, {});
}

void DeliveryFixture::setQueueRunning(bool on) {
    center_->setQueueRunning(on);
}

void DeliveryFixture::script(const QString& path, const QVariantList& answers) {
    receiver_.script(path, QJsonArray::fromVariantList(answers));
}

QVariantList DeliveryFixture::targets() const {
    QVariantList list;
    for (const DeliveryTarget& t : center_->targets())
        list << QVariantMap{{"id", t.id.toString(QUuid::WithoutBraces)}, {"name", t.name},
                            {"kind", DeliveryTarget::kindText(t.kind)}, {"host", t.host}, {"enabled", t.enabled}};
    return list;
}

// A missing problem or meeting becomes an empty text, so QML can compare both fields as strings.
QVariantList DeliveryFixture::deliveries() const {
    QVariantList list;
    for (const Delivery& d : center_->deliveries())
        list << QVariantMap{{"id", d.id.toString(QUuid::WithoutBraces)},
                            {"targetId", d.targetId.toString(QUuid::WithoutBraces)},
                            {"status", Delivery::statusText(d.status)},
                            {"problem", d.problem.value_or(QString())},
                            {"meetingId", d.meetingId ? d.meetingId->toString(QUuid::WithoutBraces) : QString()}};
    return list;
}

// The account holds the id in upper case, while the ids given to QML are in lower case; without
// toUpper() no item would match. The account is looked for among all attribute values, so the name
// of its attribute does not matter.
QString DeliveryFixture::keyringText(const QString& targetId, const QString& suffix) const {
    const QString account = QStringLiteral("delivery.") + QUuid(targetId).toString(QUuid::WithoutBraces).toUpper() +
                            QStringLiteral(".") + suffix;
    for (const testsupport::KeyringItem& item : testsupport::keyringItems({{QStringLiteral("service"), service_}}))
        if (item.attributes.values().contains(account)) return QString::fromUtf8(item.secret);
    return {};
}

// The secret is read from the keyring for each call, so the receiver checks against what was
// really stored and not against what the centre holds in memory.
QStringList DeliveryFixture::verify(const QString& path, const QString& targetId) {
    QStringList checks;
    for (const QJsonValue& v : receiver_.verify(path, keyringText(targetId, QStringLiteral("secret"))))
        checks << v.toString();
    return checks;
}

// Counts exact matches over the whole log, so a request to a longer path with the same start is
// not included.
int DeliveryFixture::requestCount(const QString& path) {
    int count = 0;
    for (const QJsonValue& entry : receiver_.log())
        if (entry.toObject().value("path").toString() == path) ++count;
    return count;
}

// Python does the reading because QJsonObject sorts its keys and would hide their order in the
// text. A null list counts as 0 entries, while brief, notes and attachments only tell whether the
// key exists. If the script prints nothing, the map is empty.
QVariantMap DeliveryFixture::clipboardReport() const {
    static const char* check = R"(
import json, sys
raw = sys.stdin.read()
try:
    value = json.loads(raw)
except ValueError as e:
    print(json.dumps({"error": str(e)})); sys.exit(0)
def sorted_keys(v):
    if isinstance(v, dict):
        return list(v) == sorted(v) and all(sorted_keys(x) for x in v.values())
    if isinstance(v, list):
        return all(sorted_keys(x) for x in v)
    return True
# Keys in the text's own order: json keeps it in the dicts it builds.
meeting = value.get("meeting", {})
print(json.dumps({
    "sortedKeys": sorted_keys(value),
    "plainSlashes": "\\/" not in raw and "/" in raw,
    "summary": meeting.get("summaryMarkdown", ""),
    "brief": "brief" in meeting,
    "transcript": len(meeting.get("transcript", []) or []),
    "decisions": len(meeting.get("decisions", []) or []),
    "tasks": len(meeting.get("tasks", []) or []),
    "openQuestions": len(meeting.get("openQuestions", []) or []),
    "notes": "notes" in meeting,
    "attachments": "attachments" in meeting,
    "schema": value.get("schema", ""),
    "app": value.get("app", ""),
}))
)";
    QProcess python;
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(check)});
    // Reported under the same key as invalid JSON, so a test has one place to look for a failure.
    if (!python.waitForStarted(10000)) return {{"error", "no python3"}};
    python.write(QGuiApplication::clipboard()->text().toUtf8());
    // The script reads its input to the end, which comes only with this close; without it both
    // sides would wait until the time limit.
    python.closeWriteChannel();
    python.waitForFinished(30000);
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object().toVariantMap();
}

// Searches the raw text, so a value is found only in the form in which JSON writes it. A file that
// cannot be opened mentions nothing.
bool DeliveryFixture::deliveryFileMentions(const QString& text) const {
    QFile file(dir_.file(QStringLiteral("delivery.json")));
    if (!file.open(QIODevice::ReadOnly)) return false;
    return QString::fromUtf8(file.readAll()).contains(text);
}

// The flag is set before the outcome is known: a failed start is not tried again, and its problem
// reaches every later fixture. The Secret Service needs the bus and is started only once that
// runs.
void DeliveryFixtures::start() {
    if (started_) return;
    started_ = true;
    if (testsupport::PrivateBus::start(&startProblem_)) secrets_.start(&startProblem_);
}

// Reads the file instead of asking the centre, so a test sees whether a switch was really saved.
QVariant DeliveryFixture::fileTargetEnabled() const {
    QFile file(dir_.file(QStringLiteral("delivery.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QJsonArray targets = QJsonDocument::fromJson(file.readAll()).object().value("targets").toArray();
    if (targets.isEmpty()) return {};
    return targets.first().toObject().value("enabled").toVariant();
}

// The old fixture has to go first. Its destructor uninstalls the services, and if it ran after the
// new constructor it would take away those just installed.
DeliveryFixture* DeliveryFixtures::create() {
    current_.reset();
    start();
    current_ = std::make_unique<DeliveryFixture>(startProblem_);
    // Without this the QML engine would own an object returned from an invokable method and could
    // delete it while current_ still holds it.
    QQmlEngine::setObjectOwnership(current_.get(), QQmlEngine::CppOwnership);
    return current_.get();
}
