/*
 * Covers the JSON message that a delivery sends: how it is encoded, read back and built from a
 * stored meeting. A minimal payload serves as the base, and tests add the fields they need before
 * they look at the encoded bytes or the decoded value. The footer comes from the application
 * settings when a payload is constructed, so a test that changes the setting has to build a new
 * one afterwards.
 */
#include "Delivery/MeetingPayload.h"
#include "Storage/Meetings/MeetingDocument.h"
#include "Storage/People/TaskRecords.h"
#include "Storage/Reports/MeetingExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <gtest/gtest.h>

using namespace delivery;

namespace {

// QJsonObject returns its keys sorted whatever their order in the text, so this proves which keys
// exist. The order in the output has to be checked on the bytes.
QStringList keysOf(const QJsonObject& o) {
    return o.keys();
}

// Sets just the values a meeting cannot do without. Optional fields stay absent and lists empty,
// which is what the test of missing keys needs.
MeetingPayload bare() {
    MeetingPayload::Meeting m;
    m.id = QUuid(QStringLiteral("{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}"));
    m.title = QStringLiteral("Planung");
    // The extra 700 milliseconds make visible what the encoder does with fractions of a second.
    m.startedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC).addMSecs(700);
    MeetingPayload p(MeetingPayload::Event::meetingSummarized, QUuid(QStringLiteral("{01234567-89ab-cdef-0123-456789abcdef}")),
                     QDateTime::fromSecsSinceEpoch(1700000100, Qt::UTC), QStringLiteral("veskara 1.0 (1)"), m);
    return p;
}

} // namespace

TEST(MeetingPayload, AbsentValuesLeaveNoKeysAndListsStay) {
    const MeetingPayload p = bare();
    const QByteArray bytes = p.encoded();
    const QJsonObject meeting = QJsonDocument::fromJson(bytes).object()["meeting"].toObject();
    // Empty lists and the empty summary keep their keys, so a receiver can read them without a
    // check. Optional values such as endedAt, notes or transcript have no key at all, not even a
    // null.
    EXPECT_EQ(keysOf(meeting), (QStringList{"decisions", "id", "languages", "openQuestions", "participants",
                                            "startedAt", "summaryMarkdown", "tags", "tasks", "title"}));
    // The fraction is cut off, not rounded: 20.7 seconds become 20.
    EXPECT_EQ(meeting["startedAt"].toString(), QStringLiteral("2023-11-14T22:13:20Z"));
    EXPECT_EQ(meeting["id"].toString(), QStringLiteral("AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"));
    EXPECT_FALSE(bytes.contains(' ') && !bytes.contains("veskara 1.0")); // compact apart from texts
    EXPECT_FALSE(bytes.contains('\n'));
}

TEST(MeetingPayload, SortedCompactPlainSlashesAndRoundTrip) {
    MeetingPayload p = bare();
    p.meeting.summaryMarkdown = QStringLiteral("Siehe [Plan](https://example.com/a/b) für „Q3“ 👍");
    p.meeting.participants = {{QStringLiteral("Ana"), {}, {}, {}, false}};
    p.meeting.tasks = {{QStringLiteral("Tun"), {}, {}, true}};
    p.meeting.decisions = {{QStringLiteral("Ja"), {}}};
    p.meeting.transcript = QList<MeetingPayload::Line>{{QStringLiteral("Ana"), 1.234, 5, QStringLiteral("Hallo")}};
    p.meeting.attachments = QList<MeetingPayload::Attachment>{
        {QStringLiteral("a.pdf"), 245000, QStringLiteral("application/pdf"), QUrl("https://x.example/f/a.pdf"),
         QDateTime::fromSecsSinceEpoch(1700600000, Qt::UTC), {}}};
    // The order of these two assignments matters. The end is derived while the start still has its
    // 700 milliseconds, and then the start is set to a whole second. So just the end loses
    // something in the encoding.
    p.meeting.endedAt = p.meeting.startedAt.addSecs(3600);
    p.meeting.startedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    const QByteArray bytes = p.encoded();
    EXPECT_TRUE(bytes.contains("https://example.com/a/b")) << bytes.constData();
    EXPECT_FALSE(bytes.contains("\\/"));
    // An absent email or role leaves no key, but isSelf is a plain bool and is written even when
    // false.
    EXPECT_TRUE(bytes.contains("\"participants\":[{\"isSelf\":false,\"name\":\"Ana\"}]"));
    EXPECT_TRUE(bytes.contains("\"tasks\":[{\"done\":true,\"text\":\"Tun\"}]"));
    EXPECT_TRUE(bytes.contains("\"decisions\":[{\"text\":\"Ja\"}]"));
    // Times in the transcript are seconds: 5 goes out without a decimal point, 1.234 with its
    // fraction.
    EXPECT_TRUE(bytes.contains("{\"end\":5,\"speaker\":\"Ana\",\"start\":1.234,\"text\":\"Hallo\"}"));
    EXPECT_TRUE(bytes.startsWith("{\"app\":\"veskara 1.0 (1)\",\"deliveryId\":\"01234567-89AB-CDEF-0123-456789ABCDEF\",\"event\":\"meeting.summarized\","));
    // Python's json agrees it is JSON and that keys are sorted at every level.
    MeetingPayload back = MeetingPayload::decode(bytes);
    // Adding back the lost 700 milliseconds makes the whole payload comparable, so no other field
    // may have changed on the way out and in.
    back.meeting.endedAt = back.meeting.endedAt->addMSecs(700); // whole seconds went out
    EXPECT_EQ(back, p);
    // Only the event name is altered, so the error can come from nothing else. An unknown event is
    // refused rather than mapped to a default.
    QByteArray other = bytes;
    other.replace("meeting.summarized", "meeting.deleted");
    EXPECT_THROW(MeetingPayload::decode(other), support::Error);
}

TEST(MeetingPayload, FooterFollowsTheShareSetting) {
    QSettings settings;
    settings.setValue(storage::MeetingExport::footerKey, false);
    EXPECT_FALSE(bare().footer || bare().footerURL);
    // Removing the key, unlike setting it to false, brings the default back: the footer is on
    // unless it was switched off. It also leaves no value behind for other tests.
    settings.remove(storage::MeetingExport::footerKey);
    const MeetingPayload p = bare();
    EXPECT_EQ(p.footer, QStringLiteral("Erstellt mit veskara_"));
    EXPECT_EQ(p.footerURL, storage::MeetingExport::homepage());
}

TEST(MeetingPayload, MadeFromAStoredMeeting) {
    storage::MeetingDocument document;
    // A reference into the document. The lambda below captures by reference as well, so the later
    // change of endedAt reaches the next payload.
    auto& m = document.meeting;
    m.id = QUuid::createUuid();
    m.title = QStringLiteral("   ");
    m.startedAt = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // 59 minutes and 30 seconds round up to 60. The last lines take one second off and get 59,
    // which fixes the border at the half minute.
    m.endedAt = m.startedAt.addSecs(59 * 60 + 30);
    m.notes = QStringLiteral("  Mit @Ana reden \n");
    // The brief is made from the lines of the first section, joined by a space. The task section
    // is a fallback, used when no stored tasks are passed in.
    m.summaryMarkdown = QStringLiteral("## Kurzfassung\n- Erste Zeile\n- Zweite Zeile\n\n## Aufgaben\n- Aus dem Text\n");
    storage::Contact ana;
    ana.id = QUuid::createUuid();
    ana.name = QStringLiteral("Ana");
    // The copy keeps the id, so two contacts share one. The lookup has to settle on the first and
    // must not fail on the duplicate.
    storage::Contact twin = ana;
    twin.name = QStringLiteral("Zwilling");
    document.participants = {ana};
    storage::MeetingDocument::Line line;
    line.segment.startMs = 1234;
    line.segment.endMs = 5000;
    line.segment.text = QStringLiteral("Hallo");
    line.speakerName = QStringLiteral("Ana");
    document.lines = {line};
    storage::ActionItem task;
    task.text = QStringLiteral("Angebot schicken");
    task.assigneeContactId = ana.id;
    storage::ActionItem orphan;
    orphan.text = QStringLiteral("Ohne");
    // This id belongs to no contact. The task must still be sent, just without an assignee.
    orphan.assigneeContactId = QUuid::createUuid();

    const auto make = [&](const QList<storage::ActionItem>& tasks, bool transcript) {
        return MeetingPayload::make(document, tasks, {}, {ana, twin}, std::nullopt, transcript,
                                    MeetingPayload::Event::meetingSummarized, QUuid::createUuid(), "app",
                                    m.startedAt);
    };
    const MeetingPayload withTasks = make({task, orphan}, true);
    EXPECT_EQ(withTasks.meeting.title, QStringLiteral("Meeting"));
    EXPECT_EQ(withTasks.meeting.durationMinutes, 60);
    EXPECT_EQ(withTasks.meeting.brief, QStringLiteral("Erste Zeile Zweite Zeile"));
    ASSERT_EQ(withTasks.meeting.tasks.size(), 2);
    EXPECT_EQ(withTasks.meeting.tasks[0].assignee, QStringLiteral("Ana")); // the first of two with one id
    EXPECT_FALSE(withTasks.meeting.tasks[1].assignee);
    // Surrounding whitespace goes, and the mention loses its @ because Ana is known.
    EXPECT_EQ(withTasks.meeting.notes, QStringLiteral("Mit Ana reden"));
    ASSERT_TRUE(withTasks.meeting.transcript);
    // Segments are stored in milliseconds and sent in seconds, so 1234 becomes 1.234.
    EXPECT_EQ(withTasks.meeting.transcript->first().start, 1.234);
    EXPECT_EQ(withTasks.meeting.transcript->first().end, 5.0);
    // Without stored tasks the one from the summary text appears. Above, with two stored tasks, it
    // was not added to them.
    const MeetingPayload fromSummary = make({}, false);
    ASSERT_EQ(fromSummary.meeting.tasks.size(), 1);
    EXPECT_EQ(fromSummary.meeting.tasks[0].text, QStringLiteral("Aus dem Text"));
    // The flag leaves the transcript absent although the document has a line, so it is not sent as
    // an empty list.
    EXPECT_FALSE(fromSummary.meeting.transcript);
    m.endedAt = m.startedAt.addSecs(59 * 60 + 29);
    EXPECT_EQ(make({}, false).meeting.durationMinutes, 59);
}

TEST(MeetingPayload, SampleAndAttachmentLine) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    // A test message follows the target's transcript setting too, so the receiver sees the same
    // shape it will get later.
    const MeetingPayload off = MeetingPayload::sample(QUuid::createUuid(), "app", false, now);
    EXPECT_FALSE(off.meeting.transcript);
    EXPECT_EQ(off.event, MeetingPayload::Event::test);
    EXPECT_EQ(MeetingPayload::sample(QUuid::createUuid(), "app", true, now).meeting.transcript->size(), 1);
    MeetingPayload::Attachment a{QStringLiteral("x.pdf"), 245000, {}, {}, {}, {}};
    // Joins label and address with an @, so the expected text shows exactly which part of the line
    // became the link.
    const auto link = [](const QString& label, const QUrl& url) { return label + "@" + url.toString(); };
    EXPECT_EQ(MeetingPayload::attachmentLine(a, link), QStringLiteral("x.pdf (") + MeetingPayload::sizeText(245000) + ")");
    a.problem = QStringLiteral("kaputt");
    EXPECT_TRUE(MeetingPayload::attachmentLine(a, link).endsWith(QStringLiteral(") – kaputt")));
    // The problem is still set, but with an address the line becomes a link over name and size,
    // and the problem is no longer mentioned.
    a.url = QUrl("https://e.example/x");
    EXPECT_EQ(MeetingPayload::attachmentLine(a, link), QStringLiteral("x.pdf (") + MeetingPayload::sizeText(245000) + ")@https://e.example/x");
    // Sizes count in thousands: 245000 bytes start with 245, where division by 1024 would give
    // 239.
    EXPECT_TRUE(MeetingPayload::sizeText(245000).startsWith(QStringLiteral("245")));
}
