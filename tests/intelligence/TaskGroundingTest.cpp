#include "Intelligence/TaskGrounding.h"
#include "PeopleFixtures.h"

#include <QUuid>
#include <gtest/gtest.h>

using intelligence::TaskGrounding;
using Line = storage::MeetingDocument::Line;

namespace {

using fixtures::contact;

Line line(const QString& speaker, qint64 startMs, const QString& text) {
    storage::Segment segment;
    segment.id = QUuid::createUuid();
    segment.startMs = startMs;
    segment.text = text;
    return Line(segment, speaker, false);
}

// Bernd Maier is known to the library but took no part; Anna did.
struct Meeting {
    storage::Contact anna = contact(QStringLiteral("Anna"));
    storage::Contact bernd = contact(QStringLiteral("Bernd Maier"));
    storage::MeetingDocument document;
    QList<storage::Contact> contacts{anna, bernd};

    Meeting() { document.participants = {anna}; }

    QString ground(const QString& taskLine, QStringList* removed = nullptr) const {
        const auto result =
            TaskGrounding::apply(QStringLiteral("## Aufgaben\n") + taskLine, document, contacts);
        if (removed) *removed = result.removed;
        return result.markdown.mid(QStringLiteral("## Aufgaben\n").size());
    }
};

} // namespace

TEST(TaskGroundingTest, UnsupportedNamesLeaveTheTaskAndAreMarked) {
    struct Case {
        const char* line;
        const char* grounded;
    } cases[] = {
        {"- **Anna** – Angebot an Bernd schicken", "- **Anna** – Angebot schicken (an wem, war unklar)"},
        {"- **Anna** – bei Bernd nachfragen, ob der Vertrag da ist",
         "- **Anna** – Nachfragen (bei wem, war unklar), ob der Vertrag da ist"},
        {"- **Anna** – Bernd das Angebot schicken", "- **Anna** – (Name unklar) das Angebot schicken"},
        {"- **Anna** – @Bernd Maier anrufen", "- **Anna** – (Name unklar) anrufen"},
        {"- **Anna** – Termin (Bernd) klären", "- **Anna** – Termin ((Name unklar)) klären"},
        {"- **Anna** – @bernd anrufen", "- **Anna** – (Name unklar) anrufen"},
        {"Mit Bernd sprechen", "Sprechen (mit wem, war unklar)"},
        {"- **Anna** – Unterlagen mit Bernd.", "- **Anna** – Unterlagen  (mit wem, war unklar)."},
        // Not the name: other words, the person slot before the dash, a participant.
        {"- **Anna** – Berndt und Bernd2 fragen", "- **Anna** – Berndt und Bernd2 fragen"},
        {"- **Bernd** – Angebot schicken", "- **Bernd** – Angebot schicken"},
        {"- **Anna** – mit Anna reden", "- **Anna** – mit Anna reden"},
    };
    const Meeting meeting;
    for (const Case& c : cases)
        EXPECT_EQ(meeting.ground(QString::fromUtf8(c.line)), QString::fromUtf8(c.grounded)) << c.line;
}

TEST(TaskGroundingTest, RemovedListsEveryNameFoundInTheUnchangedTail) {
    const Meeting meeting;
    QStringList removed;
    meeting.ground(QStringLiteral("- **Anna** – @Bernd Maier anrufen"), &removed);
    EXPECT_EQ(removed, (QStringList{"Bernd Maier", "Bernd", "Maier"}));
    meeting.ground(QStringLiteral("- **Anna** – Angebot an Bernd schicken"), &removed);
    EXPECT_EQ(removed, (QStringList{"Bernd"}));
}

TEST(TaskGroundingTest, OnlyTaskSectionsAreTouched) {
    const Meeting meeting;
    const QString summary = QStringLiteral("Bernd vorab\n## Kurzfassung\nBernd war Thema.\n## To-Do\n"
                                           "- **Anna** – Bernd anrufen\n## Entscheidungen\n- Bernd zahlt");
    const auto result = TaskGrounding::apply(summary, meeting.document, meeting.contacts);
    EXPECT_EQ(result.markdown,
              QStringLiteral("Bernd vorab\n## Kurzfassung\nBernd war Thema.\n## To-Do\n"
                             "- **Anna** – (Name unklar) anrufen\n## Entscheidungen\n- Bernd zahlt"));
}

TEST(TaskGroundingTest, MaterialAndUnquestionedTranscriptGroundTheName) {
    const QString task = QStringLiteral("- **Anna** – Angebot an Bernd schicken");
    {
        Meeting meeting;
        meeting.document.meeting.notes = QStringLiteral("Rückruf von BERND erwartet");
        EXPECT_EQ(meeting.ground(task), task);
    }
    {
        Meeting meeting;
        storage::Attachment attachment;
        attachment.text = QStringLiteral("Ansprechpartner: bernd");
        meeting.document.attachments = {storage::Attachment{}, attachment};
        EXPECT_EQ(meeting.ground(task), task);
    }
    struct Case {
        const char* what;
        QList<Line> lines;
        bool grounded;
    } cases[] = {
        // A question naming the person is a mention of its own, so these questions name nobody.
        {"mentioned", {line("Anna", 0, "Das klärt Bernd.")}, true},
        {"asked back by another speaker",
         {line("Anna", 1000, "Das klärt Bernd."), line("Ich", 61000, "Meinst du den von der Messe?")},
         false},
        {"asked back by the same speaker",
         {line("Anna", 1000, "Das klärt Bernd."), line("Anna", 2000, "Meinst du den von der Messe?")},
         true},
        {"asked back too late",
         {line("Anna", 1000, "Das klärt Bernd."), line("Ich", 61001, "Meinst du den von der Messe?")},
         true},
        {"a question listed earlier but spoken later",
         {line("Ich", 5000, "Sorry, who?"), line("Anna", 1000, "Das klärt Bernd.")},
         false},
        {"one of two mentions unquestioned",
         {line("Anna", 1000, "Bernd."), line("Ich", 2000, "Wer war das?"),
          line("Anna", 90000, "Bernd eben.")},
         true},
        {"a question before the mention",
         {line("Ich", 500, "Hast du ihn gesagt?"), line("Anna", 1000, "Das klärt Bernd.")},
         true},
    };
    for (const Case& c : cases) {
        Meeting meeting;
        meeting.document.lines = c.lines;
        EXPECT_EQ(meeting.ground(task) == task, c.grounded) << c.what;
        EXPECT_EQ(TaskGrounding::isGrounded(QStringLiteral("Bernd"), c.lines, QString()), c.grounded)
            << c.what;
    }
}

TEST(TaskGroundingTest, AsksBack) {
    struct Case {
        const char* text;
        bool asks;
    } cases[] = {
        {"Did you say Bernd?", true},
        {"DO YOU MEAN the other one", true},
        {"sorry, who was that", true},
        {"Meinen Sie Herrn Maier?", true},
        {"Meintest du ihn?", true},
        {"Hast du gerade eben wirklich Bernd gesagt?", true},
        {"Haben Sie Maier gesagt", true},
        {"Sagtest du Montag?", true},
        {"Wie war der Name noch?", true},
        {"Wer war das?", true},
        {"Hast du das Angebot schon an den Kunden geschickt und es ihm gesagt", false},
        {"Sorry who", false},
        {"Ich meine Bernd.", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TaskGrounding::asksBack(QString::fromUtf8(c.text)), c.asks) << c.text;
}

TEST(TaskGroundingTest, CandidatesAreLongCapitalisedNonParticipantNames) {
    Meeting meeting;
    storage::Invitee invitee;
    invitee.name = QStringLiteral("Jo von Berg");
    meeting.document.invitees = {invitee};
    meeting.contacts.append(contact(QStringLiteral("ich"), {}, true));
    meeting.contacts.append(contact(QStringLiteral("Eva Lang"), {QStringLiteral("evi")}));
    // "Jo" is too short and "von", "evi" are lower-case; "Berg", "Jo von Berg", "Lang" are candidates.
    EXPECT_EQ(meeting.ground(QStringLiteral("- **Anna** – Jo von evi ich Anna")),
              QStringLiteral("- **Anna** – Jo von evi ich Anna"));
    EXPECT_EQ(meeting.ground(QStringLiteral("- **Anna** – Jo von Berg fragen")),
              QStringLiteral("- **Anna** – (Name unklar) fragen"));
    EXPECT_EQ(meeting.ground(QStringLiteral("- **Anna** – mit Lang reden")),
              QStringLiteral("- **Anna** – Reden (mit wem, war unklar)"));
    // A participant's name keys protect every written form, folded.
    meeting.document.participants.append(contact(QStringLiteral("Éva Lang")));
    EXPECT_EQ(meeting.ground(QStringLiteral("- **Anna** – mit Lang reden")),
              QStringLiteral("- **Anna** – mit Lang reden"));
}

TEST(TaskGroundingTest, WithoutCandidatesTheTextComesBackByteForByte) {
    storage::MeetingDocument document;
    const QString summary = QStringLiteral("## Aufgaben\r\n- **Anna** – Bernd anrufen\r\n");
    const auto result = TaskGrounding::apply(summary, document, {contact(QStringLiteral("Bernd"), {}, true)});
    EXPECT_EQ(result.markdown, summary);
    EXPECT_TRUE(result.removed.isEmpty());
}

TEST(TaskGroundingTest, NamesFoundInTheInsertedNotesStillEnd) {
    // A person called like a word of the notes: every inserted note holds the name again.
    struct Case {
        const char* name;
        const char* line;
        const char* grounded;
    } cases[] = {
        {"Name", "- **Anna** – Name und Name anrufen",
         "- **Anna** – (Name unklar) und (Name unklar) anrufen"},
        {"Unklar", "- **Anna** – mit Unklar reden, dann Unklar fragen",
         "- **Anna** – Reden (mit wem, war unklar), dann (Name unklar) fragen"},
        {"Wem", "- **Anna** – mit Wem reden, bei Wem fragen",
         "- **Anna** – Reden (mit wem, war unklar), fragen (bei wem, war unklar)"},
        {"Name", "- **Anna** – mit Name (Name) klären",
         "- **Anna** – ((Name unklar)) (mit wem, war unklar) klären"},
    };
    for (const Case& c : cases) {
        storage::MeetingDocument document;
        const QString name = QString::fromUtf8(c.name);
        const auto result = TaskGrounding::apply(QStringLiteral("## Aufgaben\n") + QString::fromUtf8(c.line),
                                                 document, {contact(name)});
        EXPECT_EQ(result.markdown, QStringLiteral("## Aufgaben\n") + QString::fromUtf8(c.grounded)) << c.line;
        EXPECT_EQ(TaskGrounding::neutralize(name, QString::fromUtf8(c.line)), QString::fromUtf8(c.grounded));
    }
}

TEST(TaskGroundingTest, NamesOfAContact) {
    EXPECT_EQ(TaskGrounding::names(contact(QStringLiteral("Anna Maria  von Berg"), {QStringLiteral("Anni")})),
              (QStringList{"Anna Maria  von Berg", "Anni", "Anna", "Berg"}));
    EXPECT_EQ(TaskGrounding::names(contact(QStringLiteral("Anna"), {QStringLiteral("Anna")})),
              (QStringList{"Anna", "Anna"}));
}
