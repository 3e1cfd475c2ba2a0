/*
 * Exercises the JSON file that stores delivery targets and the queue of deliveries, from a plain
 * save and load through damaged, linked and oversized files to trimming. Small builders give
 * records with fixed ids and times, so a loaded file can be compared with the expected one by
 * plain equality. The disk tests work in a temporary directory and follow one path: write bytes,
 * load, then look both at the result and at what now lies in the directory, since load moves a
 * file it cannot take as it is to a delivery.json.unreadable- name. The last two tests need no
 * disk: one checks which meetings a target accepts and what it strips from a payload, the other
 * cuts a JSON string at each possible length.
 */
#include "Delivery/DeliveryFileScan.h"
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

// The number n lands in the last twelve digits of the id and in the seconds of createdAt, so 7
// gives an id ending in 000000000007 and the time 1700000007. Different numbers thus give
// different ids, and a higher number a later time. The zero padding is needed because a UUID with
// a shorter last group would not parse. The targetId is the one makeTarget uses.
Delivery makeDelivery(int n, Delivery::Status status) {
    Delivery d;
    d.id = QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(n, 12, 10, QChar(u'0')));
    d.targetId = QUuid(QStringLiteral("11111111-2222-3333-4444-555555555555"));
    d.targetName = QStringLiteral("Ziel");
    d.createdAt = QDateTime::fromSecsSinceEpoch(1700000000 + n, Qt::UTC);
    d.status = status;
    return d;
}

// Fields not set here keep their defaults, and later tests rely on that: the kind is webhook, and
// contents lets everything through.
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
    // A missing file is no error: load answers with the current version and two empty lists, so a
    // first start needs no special case in the caller.
    EXPECT_EQ(empty.version, 1);
    EXPECT_TRUE(empty.targets.isEmpty() && empty.deliveries.isEmpty());
    DeliveryFile file({makeTarget()}, {makeDelivery(1, Delivery::Status::waiting)});
    file.save(path);
    const auto permissions = QFile::permissions(path);
    EXPECT_TRUE(permissions & QFileDevice::ReadOwner && permissions & QFileDevice::WriteOwner);
    // One set bit in this mask is enough to fail, so together with the line above the mode on Unix
    // must be exactly 0600. Owner execute is in the mask too.
    EXPECT_FALSE(permissions & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther |
                                QFileDevice::ExeOwner));
    EXPECT_EQ(DeliveryFile::load(path), file);
    // Equal contents give equal bytes.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();
    f.close();
    // The second save replaces an existing file, while the first had none to replace, so both ways
    // of writing are covered.
    file.save(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), first);
    // A listing with a single entry shows that two saves leave no temporary or lock file beside
    // the real one.
    EXPECT_EQ(testsupport::entries(dir.file("a/b")), QStringList{"delivery.json"});
}

TEST(DeliveryFile, OlderTargetsReadWithDefaultsAndNullsAsAbsent) {
    // The target lacks scopeIds, contents, includeNotes and includeAttachments, and the delivery
    // spells out its optional values as null. Both forms must decode, otherwise one such record
    // would cost the user the whole file.
    const QByteArray old = R"({"version": 7, "targets": [{"createdAt": "2026-03-11T09:30:00Z", "enabled": true,
        "host": "h", "id": "11111111-2222-3333-4444-555555555555", "includeTranscript": false, "kind": "webhook",
        "name": "alt", "service": "zapier", "templateIds": []}],
      "deliveries": [{"attempts": 0, "createdAt": "2026-03-11T09:30:00Z", "event": "test",
        "id": "00000000-0000-0000-0000-000000000001", "status": "waiting", "meetingId": null, "problem": null,
        "statusCode": null, "nextAttemptAt": null, "lastAttemptAt": null,
        "targetId": "11111111-2222-3333-4444-555555555555", "targetName": "alt"}]})";
    const auto file = DeliveryFile::decode(old);
    ASSERT_TRUE(file);
    // The version that was read is reported as it stood, but encoded() writes 1 whatever was read,
    // as checked further down.
    EXPECT_EQ(file->version, 7);
    const DeliveryTarget& t = file->targets.first();
    EXPECT_TRUE(t.scopeIds.isEmpty());
    // The defaults for missing keys differ on purpose: contents falls back to everything, notes
    // and attachments to off. A target without these keys therefore keeps sending the meeting's
    // contents and does not begin to send notes or files.
    EXPECT_EQ(t.contents, DeliveryTarget::Contents::all());
    EXPECT_FALSE(t.includeNotes);
    EXPECT_FALSE(t.includeAttachments);
    const Delivery& d = file->deliveries.first();
    EXPECT_FALSE(d.meetingId || d.problem || d.statusCode || d.nextAttemptAt || d.lastAttemptAt);
    const QJsonObject written = QJsonDocument::fromJson(file->encoded()).object();
    EXPECT_EQ(written["version"].toInt(), 1);
    const QJsonObject target = written["targets"].toArray().first().toObject();
    // Defaults are written out, even an empty scopeIds list, so a record that has been through one
    // load and save no longer depends on them. Optional values go the other way: without a value
    // the key is left out, not written as null.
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
    // Each variant breaks one thing: an unknown status, a required key that is missing under its
    // name, an unknown kind, and JSON that stops halfway. QByteArray::replace changes its object
    // in place, so it runs on a copy and good stays intact for the next variant.
    const QList<QByteArray> bad = {
        QByteArray(good).replace("\"sent\"", "\"gone\""),
        QByteArray(good).replace("\"attempts\"", "\"tries\""),
        QByteArray(good).replace("\"webhook\"", "\"fax\""),
        good.left(good.size() / 2), // a truncated file
    };
    // These files are small, so one bad record empties the whole result. Keeping the readable
    // records is reserved for files over the size bound, tested further down.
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
        // Equal bytes show the file was moved as it was, not written anew from what could be
        // parsed.
        EXPECT_EQ(kept.readAll(), bytes);
        // Without this the next round would find two files set aside and fail the count of one.
        kept.remove();
    }
}

TEST(DeliveryFile, ALinkOrAHugeFileIsSetAsideUnreadAndTheNextSaveWritesAFileOfItsOwn) {
    testsupport::TempDir dir;
    const QString path = dir.file("delivery.json");
    const QByteArray good = DeliveryFile({makeTarget()}, {}).encoded();
    // Someone else's file behind a link: neither read nor changed.
    const QString other = dir.file("other.json");
    // The linked file is valid and holds one target. An empty load below therefore proves that the
    // link was not followed, which a broken file could not show.
    testsupport::writeFile(other, good);
    ASSERT_TRUE(QFile::link(other, path));
    EXPECT_TRUE(DeliveryFile::load(path).targets.isEmpty());
    // Both checks are needed: exists() follows a link and would say false for one whose target is
    // gone, while isSymLink() looks at the entry itself.
    EXPECT_FALSE(QFileInfo(path).isSymLink() || QFileInfo::exists(path));
    // With the link moved away, save creates a regular file at this path. Had the link stayed, the
    // write could have gone through it into other.json, which is why that file's bytes are
    // compared next.
    DeliveryFile({}, {}).save(path);
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), good);
    // Qt lists a link with a missing target only when System is in the filter, so the link would
    // still be found here if other.json had been lost.
    const QStringList aside = QDir(dir.path()).entryList({"delivery.json.unreadable-*"}, QDir::System | QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(QFileInfo(dir.file(aside.first())).isSymLink());
    // The second half counts files set aside as well and expects one.
    QFile::remove(dir.file(aside.first()));

    // A file past the cap is not read into memory at all.
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // Growing the file by resize gives it a length one byte past the cap without the test having
    // to build a buffer of that size.
    ASSERT_TRUE(huge.resize(DeliveryFile::maxFileBytes + 1));
    huge.close();
    EXPECT_TRUE(DeliveryFile::load(path).targets.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(QDir(dir.path()).entryList({"delivery.json.unreadable-*"}, QDir::Files).size(), 1);
}

// An encoded file with each placeholder replaced by that many copies of its first letter.
QByteArray blownUp(QByteArray bytes, const QList<std::pair<QByteArray, qsizetype>>& fills) {
    // The letter is the one after the leading @, so @NAME@ with size 3 becomes NNN. Every
    // occurrence is replaced, which lets one placeholder fill several fields. Plain ASCII letters
    // need no JSON escape, so each text has exactly the given length, and the other bytes stay as
    // encoded.
    for (const auto& [placeholder, size] : fills) bytes.replace(placeholder, QByteArray(size, placeholder.at(1)));
    return bytes;
}

DeliveryTarget numberedTarget(int n, DeliveryTarget::Kind kind, const QString& name) {
    DeliveryTarget t = makeTarget();
    t.id = QUuid(QStringLiteral("11111111-2222-3333-4444-%1").arg(n, 12, 10, QChar(u'0')));
    t.kind = kind;
    t.name = name;
    // The name is stored twice for Notion, on the target and on its destination. A name that is
    // too long therefore counts as two shortened texts in the messages below.
    if (kind == DeliveryTarget::Kind::notion) t.notion = NotionDestination{"db", true, QStringLiteral("Name"), name};
    return t;
}

// Past maxFileBytes, load goes record by record and keeps what it can. Overlong names and problem
// texts are shortened and their record stays; an overlong host or title property costs the record,
// as a shortened one would point somewhere else. The result, the message and the file set aside
// are checked for three ways of getting too large.
TEST(DeliveryFile, AFileOverItsBoundKeepsWhatIsReadableAndSaysWhatIsLost) {
    using Kind = DeliveryTarget::Kind;
    // 6 MiB. The first case uses it five times, three for @NAME@ and one each for @PROPERTY@ and
    // @HOST@, and adds 1 MiB for the problem, about 31 MiB in sum.
    constexpr qsizetype big = 6 << 20;
    // Names are shortened to 200 characters and problem texts to 1000, so the expected records
    // carry exactly that many filler letters.
    const QString cutName(200, u'N');
    const DeliveryTarget webhook = numberedTarget(1, Kind::webhook, QStringLiteral("Webhook"));
    const DeliveryTarget other = numberedTarget(5, Kind::webhook, QStringLiteral("Anderer"));
    DeliveryTarget notion = numberedTarget(2, Kind::notion, QStringLiteral("@NAME@"));
    DeliveryTarget badProperty = numberedTarget(3, Kind::notion, QStringLiteral("Notion"));
    badProperty.notion->titleProperty = QStringLiteral("@PROPERTY@");
    DeliveryTarget badHost = numberedTarget(4, Kind::webhook, QStringLiteral("Host"));
    badHost.host = QStringLiteral("@HOST@");
    Delivery withProblem = makeDelivery(3, Delivery::Status::failed);
    withProblem.problem = QStringLiteral("@PROBLEM@");
    Delivery withName = makeDelivery(4, Delivery::Status::sent);
    withName.targetName = QStringLiteral("@NAME@");
    // The status stays valid. The target name is a marker that is swapped for the number 7 after
    // encoding, and the wrong type makes the record unreadable.
    Delivery badStatus = makeDelivery(5, Delivery::Status::sent);
    badStatus.targetName = QStringLiteral("gone");
    const Delivery waiting = makeDelivery(1, Delivery::Status::waiting), sent = makeDelivery(2, Delivery::Status::sent);

    DeliveryTarget notionCut = notion;
    notionCut.name = notionCut.notion->name = cutName;
    Delivery problemCut = withProblem, nameCut = withName;
    problemCut.problem = QString(1000, u'P');
    nameCut.targetName = cutName;

    // The swap matches the encoder's exact text, including the space after the colon. If that
    // format changes, nothing is replaced, the delivery stays readable and the counts below fail.
    const QByteArray fieldsTooLong =
        blownUp(QByteArray(DeliveryFile({webhook, notion, badProperty, badHost, other},
                                        {waiting, sent, withProblem, withName, badStatus})
                               .encoded())
                    .replace("\"targetName\": \"gone\"", "\"targetName\": 7"),
                {{"@NAME@", big}, {"@PROPERTY@", big}, {"@HOST@", big}, {"@PROBLEM@", 1 << 20}});
    // Deliveries come first in the file; it ends inside the last target.
    const QByteArray whole = blownUp(DeliveryFile({notion, webhook, other}, {waiting}).encoded(), {{"@NAME@", 17 << 20}});
    // Ten characters into the last target's id the text ends, so that record has begun but is not
    // closed, and the ones before it are complete. It is the 1 Ziel reported as unreadable.
    const QByteArray truncated = whole.left(whole.indexOf("11111111-2222-3333-4444-000000000005") + 10);

    // The field said leaves out the closing sentence with the name of the file set aside, because
    // that name is known only after the load. The loop appends it.
    struct Case {
        const char* name;
        QByteArray bytes;
        DeliveryFile kept;
        QString said;
    };
    // In the first case five targets and five deliveries go in. The two with an overlong property
    // or host and the delivery with the number as name are lost, leaving 3 and 4. The four
    // shortened texts are the Notion target's two names, one problem and one delivery's target
    // name.
    QList<Case> cases = {
        {"fields too long", fieldsTooLong, DeliveryFile({webhook, notionCut, other}, {waiting, sent, problemCut, nameCut}),
         QStringLiteral("Die Datei der Zustellungen war zu groß. Übernommen wurden 3 Ziele und 4 Zustellungen; nicht "
                        "lesbar waren 2 Ziele und 1 Zustellung. 4 zu lange Texte wurden gekürzt.")},
        {"cut off", truncated, DeliveryFile({notionCut, webhook}, {waiting}),
         QStringLiteral("Die Datei der Zustellungen war zu groß. Übernommen wurden 2 Ziele und 1 Zustellung; nicht "
                        "lesbar waren 1 Ziel und 0 Zustellungen. 2 zu lange Texte wurden gekürzt. Der Rest der Datei "
                        "ließ sich nicht lesen.")},
    };
    // A queue of ordinary records past the bound: the target after it is kept, and of the
    // deliveries as many as fit the file again, the first ones.
    QList<Delivery> many;
    for (int i = 0; i < 70000; ++i) many << makeDelivery(i, Delivery::Status::waiting);
    const QByteArray longQueue = DeliveryFile({webhook}, many).encoded();
    // How many deliveries fit depends on their encoded length, so a first load finds the number
    // instead of a constant that would change with the format. The loop then still checks
    // independently that these are the first ones, in order, and that the message adds up to
    // 70000.
    testsupport::TempDir probe;
    testsupport::writeFile(probe.file("delivery.json"), longQueue);
    const DeliveryFile queueKept = DeliveryFile::load(probe.file("delivery.json"));
    const qsizetype queued = queueKept.deliveries.size();
    // The two bounds keep the learned number honest: a load that kept almost nothing, or the
    // entire queue, would otherwise agree with itself.
    EXPECT_GT(queued, 1000);
    EXPECT_LT(queued, many.size());
    cases.append({"queue too long", longQueue, DeliveryFile({webhook}, many.mid(0, queued)),
                  QStringLiteral("Die Datei der Zustellungen war zu groß. Übernommen wurden 1 Ziel und %1 Zustellungen; "
                                 "nicht lesbar waren 0 Ziele und %2 Zustellungen.")
                      .arg(queued)
                      .arg(many.size() - queued)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString path = dir.file("delivery.json");
        // If the cap were raised above one of these sizes, the case would quietly test the
        // ordinary load. This stops it instead.
        ASSERT_GT(c.bytes.size(), DeliveryFile::maxFileBytes);
        testsupport::writeFile(path, c.bytes);
        QString said;
        const DeliveryFile loaded = DeliveryFile::load(path, &said);
        EXPECT_EQ(loaded.targets, c.kept.targets);
        EXPECT_EQ(loaded.deliveries, c.kept.deliveries);
        // The whole file is kept aside as it was, and the text names it.
        EXPECT_FALSE(QFileInfo::exists(path));
        const QStringList aside = QDir(dir.path()).entryList({"delivery.json.unreadable-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(dir.file(aside.first()));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both arrays on a failure, tens
        // of megabytes each.
        EXPECT_TRUE(kept.readAll() == c.bytes);
        EXPECT_EQ(said, c.said + QStringLiteral(" Die ganze Datei liegt unverändert als „%1“ daneben.").arg(aside.first()));
        // What was kept fits the file again.
        loaded.save(path);
        EXPECT_LE(QFileInfo(path).size(), DeliveryFile::maxFileBytes);
        // Loading again without a further loss shows that the shortened records are valid and
        // stable, so the salvage happens once and not at each start.
        EXPECT_EQ(DeliveryFile::load(path), loaded);
    }
}

TEST(DeliveryFile, TrimKeepsEveryWaitingAndFiftyNewestFinished) {
    QList<Delivery> list;
    // Entries 0, 30 and 62 are waiting, which leaves 60 finished ones, sent and failed mixed.
    // Trimming keeps 50 of these and the 3 waiting, hence 53.
    for (int i = 0; i < 63; ++i)
        list << makeDelivery(i, (i == 0 || i == 30 || i == 62) ? Delivery::Status::waiting
                                : i % 2 ? Delivery::Status::sent
                                        : Delivery::Status::failed);
    DeliveryFile file({}, list);
    file.trim();
    ASSERT_EQ(file.deliveries.size(), 53);
    QList<Delivery> expected;
    int finished = 0;
    // The counter moves only for finished deliveries, because the left side of the or already
    // accepts a waiting one. The fiftieth finished is entry 51, so 52 to 61 fall away. Position in
    // the list decides, not createdAt, which grows towards the end here.
    for (const Delivery& d : list)
        if (!d.finished() || ++finished <= 50) expected << d;
    EXPECT_EQ(file.deliveries, expected);
    EXPECT_EQ(file.deliveries.last().id, list.last().id); // the waiting one behind 60 finished
    QList<Delivery> waitingOnly;
    // Eighty waiting deliveries are more than the fifty allowed for finished ones, yet none may
    // go, since each is still to be sent.
    for (int i = 0; i < 80; ++i) waitingOnly << makeDelivery(i, Delivery::Status::waiting);
    DeliveryFile queue({}, waitingOnly);
    queue.trim();
    EXPECT_EQ(queue.deliveries.size(), 80);
}

TEST(DeliveryTarget, FilterAndReduction) {
    DeliveryTarget t = makeTarget();
    const QUuid tpl = QUuid::createUuid(), area = QUuid::createUuid(), project = QUuid::createUuid();
    // Empty filter lists mean no restriction, so even a meeting without a template or scope
    // passes.
    EXPECT_TRUE(t.accepts(std::nullopt, {}));
    t.templateIds = {tpl};
    // With a template filter set, a meeting without a template is refused, and a scope does not
    // make up for it.
    EXPECT_FALSE(t.accepts(std::nullopt, {area}));
    EXPECT_TRUE(t.accepts(tpl, {}));
    t.templateIds.clear();
    t.scopeIds = {area};
    EXPECT_FALSE(t.accepts(std::nullopt, {}));
    // One shared scope is enough; the meeting may have others that the target does not list.
    EXPECT_TRUE(t.accepts(std::nullopt, {project, area}));
    EXPECT_FALSE(t.accepts(std::nullopt, {project}));

    MeetingPayload p;
    p.meeting.summaryMarkdown = QStringLiteral("S");
    p.meeting.brief = QStringLiteral("B");
    p.meeting.decisions = {{QStringLiteral("d"), {}}};
    p.meeting.notes = QStringLiteral("n");
    // Empty but present lists: they let the checks below tell a removed value from one that merely
    // has no entries.
    p.meeting.transcript = QList<MeetingPayload::Line>{};
    p.meeting.attachments = QList<MeetingPayload::Attachment>{};
    t.includeNotes = t.includeAttachments = true;
    EXPECT_EQ(t.trimmed(p), p);
    // Switching off the summary takes the brief along. The summary text itself is not optional, so
    // it becomes an empty string rather than absent. Decisions have their own switch and stay.
    t.contents.summary = false;
    t.includeNotes = t.includeAttachments = t.includeTranscript = false;
    const MeetingPayload r = t.trimmed(p);
    EXPECT_EQ(r.meeting.summaryMarkdown, QString(""));
    EXPECT_FALSE(r.meeting.brief || r.meeting.notes || r.meeting.attachments);
    EXPECT_TRUE(r.meeting.transcript); // the transcript is the builder's business
    EXPECT_EQ(r.meeting.decisions, p.meeting.decisions);

    // The id goes in without braces and in upper case, whereas QUuid prints it in lower case with
    // braces.
    t.id = QUuid(QStringLiteral("{abcdef00-1111-2222-3333-444444444444}"));
    EXPECT_EQ(t.urlAccount(), QStringLiteral("delivery.ABCDEF00-1111-2222-3333-444444444444.url"));
}

TEST(DeliveryFileScan, AStringCutAnywhereIsStillAWholeStartOfIt) {
    // Raw JSON string content: escapes, a surrogate pair as escapes, UTF-8 of two, three and four bytes.
    const QByteArray raw = QByteArrayLiteral("a\\\"b\\\\c\\n\\u00e4\\ud83d\\ude00\xc3\xa4\xe2\x82\xac\xf0\x9f\x98\x80z");
    const QString whole = QJsonDocument::fromJson("[\"" + raw + "\"]").array().first().toString();
    // If the sample itself did not parse, the reference would be empty and the comparisons below
    // would mean nothing.
    ASSERT_FALSE(whole.isEmpty());
    for (qsizetype max = 0; max <= raw.size(); ++max) {
        const QByteArray prefix = DeliveryFileScan::wholePrefix(raw, max);
        EXPECT_LE(prefix.size(), max);
        QJsonParseError error{};
        const QJsonDocument parsed = QJsonDocument::fromJson("[\"" + prefix + "\"]", &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << max;
        const QString text = parsed.array().first().toString();
        EXPECT_TRUE(whole.startsWith(text)) << max;
        // U+FFFD is what a decoder puts in place of a broken UTF-8 sequence, so finding it at the
        // end would mean a character was split.
        EXPECT_FALSE(text.endsWith(QChar(0xFFFD))) << max;
    }
    // A bound equal to the length cuts nothing. Without this check a function that returns an
    // empty prefix for any bound would pass the loop.
    EXPECT_EQ(DeliveryFileScan::wholePrefix(raw, raw.size()), raw);
}
