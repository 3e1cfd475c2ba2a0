#include "Delivery/DeliveryModel.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace delivery;

namespace {

Delivery makeDelivery(int n, Delivery::Status status) {
    Delivery d;
    d.id = QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QChar(u'0')));
    d.targetId = QUuid(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    d.targetName = QStringLiteral("Ziel");
    d.createdAt = QDateTime::fromSecsSinceEpoch(1700000000 + n, Qt::UTC);
    d.status = status;
    return d;
}

DeliveryTarget makeTarget() {
    DeliveryTarget t;
    t.id = QUuid(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    t.name = QStringLiteral("n8n bei uns");
    t.host = QStringLiteral("example.com");
    t.createdAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    return t;
}

} // namespace

TEST(DeliveryFile, MissingFileLoadsEmptyAndFirstSaveCreatesOwnerOnlyFile) {
    testsupport::TempDir dir;
    const QString path = dir.file("a/b/delivery.json");
    const DeliveryFile empty = DeliveryFile::load(path);
    EXPECT_EQ(empty.version, 1);
    EXPECT_TRUE(empty.targets.isEmpty() && empty.deliveries.isEmpty());
    DeliveryFile file({makeTarget()}, {makeDelivery(1, Delivery::Status::waiting)});
    file.save(path);
    const auto permissions = QFile::permissions(path);
    EXPECT_TRUE(permissions & QFileDevice::ReadOwner && permissions & QFileDevice::WriteOwner);
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
                                QFileDevice::ExeOwner));
    EXPECT_EQ(DeliveryFile::load(path), file);
    // Equal contents give equal bytes.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    file.save(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
    EXPECT_EQ(testsupport::entries(dir.file("a/b")), QStringList{"delivery.json"});
}

TEST(DeliveryFile, OlderTargetsReadWithDefaultsAndNullsAsAbsent) {
    const QByteArray old = R"({"version": 7, "targets": [{"createdAt": "2026-03-11T09:30:00Z", "enabled": true,
        "host": "h", "id": "11111111-2222-3333-4444-555555555555", "includeTranscript": false, "kind": "webhook",
        "name": "alt", "service": "zapier", "templateIds": []}],
      "deliveries": [{"attempts": 0, "createdAt": "2026-03-11T09:30:00Z", "event": "test",
        "id": "00000000-0000-0000-0000-000000000001", "status": "waiting", "meetingId": null, "problem": null,
        "statusCode": null, "nextAttemptAt": null, "lastAttemptAt": null,
        "targetId": "11111111-2222-3333-4444-555555555555", "targetName": "alt"}]})";
    const auto file = DeliveryFile::decode(old);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->version, 7);
    const DeliveryTarget& t = file->targets.first();
    EXPECT_TRUE(t.scopeIds.isEmpty());
    EXPECT_EQ(t.contents, DeliveryTarget::Contents::all());
    EXPECT_FALSE(t.includeNotes);
    EXPECT_FALSE(t.includeAttachments);
    const Delivery& d = file->deliveries.first();
    EXPECT_FALSE(d.meetingId || d.problem || d.statusCode || d.nextAttemptAt || d.lastAttemptAt);
    const QJsonObject written = QJsonDocument::fromJson(file->encoded()).object();
    EXPECT_EQ(written["version"].toInt(), 1);
    const QJsonObject target = written["targets"].toArray().first().toObject();
    for (const char* key : {"scopeIds", "contents", "includeNotes", "includeAttachments"})
        EXPECT_TRUE(target.contains(QLatin1String(key))) << key;
    EXPECT_FALSE(target.contains("notion"));
    const QJsonObject delivery = written["deliveries"].toArray().first().toObject();
    for (const char* key : {"meetingId", "nextAttemptAt", "lastAttemptAt", "statusCode", "problem"})
        EXPECT_FALSE(delivery.contains(QLatin1String(key))) << key;
}

TEST(DeliveryFile, OneBadRecordEmptiesTheLoadButKeepsTheFileAside) {
    testsupport::TempDir dir;
    const QString path = dir.file("delivery.json");
    DeliveryFile file({makeTarget()}, {makeDelivery(1, Delivery::Status::sent)});
    const QByteArray good = file.encoded();
    const QList<QByteArray> bad = {
        QByteArray(good).replace("\"sent\"", "\"gone\""),
        QByteArray(good).replace("\"attempts\"", "\"tries\""),
        QByteArray(good).replace("\"webhook\"", "\"fax\""),
        good.left(good.size() / 2), // a truncated file
    };
    for (const QByteArray& bytes : bad) {
        testsupport::writeFile(path, bytes);
        const DeliveryFile loaded = DeliveryFile::load(path);
        EXPECT_TRUE(loaded.targets.isEmpty() && loaded.deliveries.isEmpty());
        // The unreadable file is not where the next save would overwrite it.
        EXPECT_FALSE(QFileInfo::exists(path));
        const QStringList aside = QDir(dir.path()).entryList({"delivery.json.unreadable-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir.file(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), bytes);
        kept.remove();
    }
}

TEST(DeliveryFile, ALinkOrAHugeFileIsSetAsideUnreadAndTheNextSaveWritesAFileOfItsOwn) {
    testsupport::TempDir dir;
    const QString path = dir.file("delivery.json");
    const QByteArray good = DeliveryFile({makeTarget()}, {}).encoded();
    // Someone else's file behind a link: neither read nor changed.
    const QString other = dir.file("other.json");
    testsupport::writeFile(other, good);
    ASSERT_TRUE(QFile::link(other, path));
    EXPECT_TRUE(DeliveryFile::load(path).targets.isEmpty());
    EXPECT_FALSE(QFileInfo(path).isSymLink() || QFileInfo::exists(path));
    DeliveryFile({}, {}).save(path);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), good);
    const QStringList aside = QDir(dir.path()).entryList({"delivery.json.unreadable-*"}, QDir::System | QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(QFileInfo(dir.file(aside.first())).isSymLink());
    QFile::remove(dir.file(aside.first()));

    // A file past the cap is not read into memory at all.
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(DeliveryFile::maxFileBytes + 1));
    huge.close();
    EXPECT_TRUE(DeliveryFile::load(path).targets.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList({"delivery.json.unreadable-*"}, QDir::Files).size(), 1);
}

TEST(DeliveryFile, TrimKeepsEveryWaitingAndFiftyNewestFinished) {
    QList<Delivery> list;
    for (int i = 0; i < 63; ++i)
        list << makeDelivery(i, (i == 0 || i == 30 || i == 62) ? Delivery::Status::waiting
                                : i % 2 ? Delivery::Status::sent
                                        : Delivery::Status::failed);
    DeliveryFile file({}, list);
    file.trim();
    ASSERT_EQ(file.deliveries.size(), 53);
    QList<Delivery> expected;
    int finished = 0;
    for (const Delivery& d : list)
        if (!d.finished() || ++finished <= 50) expected << d;
    EXPECT_EQ(file.deliveries, expected);
    EXPECT_EQ(file.deliveries.last().id, list.last().id); // the waiting one behind 60 finished
    QList<Delivery> waitingOnly;
    for (int i = 0; i < 80; ++i) waitingOnly << makeDelivery(i, Delivery::Status::waiting);
    DeliveryFile queue({}, waitingOnly);
    queue.trim();
    EXPECT_EQ(queue.deliveries.size(), 80);
}

TEST(DeliveryTarget, FilterAndReduction) {
    DeliveryTarget t = makeTarget();
    const QUuid tpl = QUuid::createUuid(), area = QUuid::createUuid(), project = QUuid::createUuid();
    EXPECT_TRUE(t.accepts(std::nullopt, {}));
    t.templateIds = {tpl};
    EXPECT_FALSE(t.accepts(std::nullopt, {area}));
    EXPECT_TRUE(t.accepts(tpl, {}));
    t.templateIds.clear();
    t.scopeIds = {area};
    EXPECT_FALSE(t.accepts(std::nullopt, {}));
    EXPECT_TRUE(t.accepts(std::nullopt, {project, area}));
    EXPECT_FALSE(t.accepts(std::nullopt, {project}));

    MeetingPayload p;
    p.meeting.summaryMarkdown = QStringLiteral("S");
    p.meeting.brief = QStringLiteral("B");
    p.meeting.decisions = {{QStringLiteral("d"), {}}};
    p.meeting.notes = QStringLiteral("n");
    p.meeting.transcript = QList<MeetingPayload::Line>{};
    p.meeting.attachments = QList<MeetingPayload::Attachment>{};
    t.includeNotes = t.includeAttachments = true;
    EXPECT_EQ(t.trimmed(p), p);
    t.contents.summary = false;
    t.includeNotes = t.includeAttachments = t.includeTranscript = false;
    const MeetingPayload r = t.trimmed(p);
    EXPECT_EQ(r.meeting.summaryMarkdown, QString(""));
    EXPECT_FALSE(r.meeting.brief || r.meeting.notes || r.meeting.attachments);
    EXPECT_TRUE(r.meeting.transcript); // the transcript is the builder's business
    EXPECT_EQ(r.meeting.decisions, p.meeting.decisions);

    t.id = QUuid(QStringLiteral("{abcdef00-1111-2222-3333-444444444444}"));
    EXPECT_EQ(t.urlAccount(), QStringLiteral("delivery.ABCDEF00-1111-2222-3333-444444444444.url"));
}
