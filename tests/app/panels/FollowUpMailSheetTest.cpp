/*
 * Drives the state object behind the follow-up mail sheet without showing any window: rewriting
 * the draft, copying it as text and handing it to the mail program. The fixture builds sheets
 * whose callbacks record what they were given, and it parks the writer's completion in a member. A
 * test therefore decides when an answer arrives, whether it is a failure, and whether the sheet
 * still exists by then. The function that opens links is reached through a static accessor, so it
 * outlives a sheet and is reset after each test.
 */
#include "KeltoUI/MeetingPanels/FollowUpMailSheetState.h"
#include "Storage/Reports/MeetingExport.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using Sheet = keltoui::FollowUpMailSheetState;

class FollowUpMailSheetTest : public ::testing::Test {
protected:
    // A test may install an opener that captures its own locals by reference. Replacing it here
    // keeps a later test from calling into a stack frame that is gone.
    void TearDown() override {
        Sheet::opener() = [](const QUrl&) { return false; };
    }
    // Without a writer the std::function stays empty, and that emptiness is what canWrite()
    // reports as false.
    std::unique_ptr<Sheet> sheet(bool withWriter) {
        Sheet::Write write;
        if (withWriter)
            write = [this](const QString& instruction, std::function<void(std::optional<Sheet::Draft>)> done) {
                asked << instruction;
                // The answer is held back, not given at once, so the sheet stays in its writing
                // state until the test calls this.
                pending = std::move(done);
            };
        return std::make_unique<Sheet>(
            fixed, QStringLiteral("Knapp."), QStringLiteral("Vorschlag"), write,
            [this](const QString& instruction) { saved << instruction; },
            [](const Sheet::Draft& draft) {
                // The link comes from the storage code's own builder, so the mailto test below
                // checks that encoding and not a copy of it.
                return storage::MeetingExport::MailDraft{draft.recipients, draft.subject, draft.body}.url();
            });
    }

    Sheet::Draft fixed{{QStringLiteral("ada@example.org"), QStringLiteral("ben@example.org")},
                       QStringLiteral("Follow-up: Planung"), QStringLiteral("Hallo zusammen,\n\ndanke.")};
    QStringList asked, saved;
    std::function<void(std::optional<Sheet::Draft>)> pending;
};

TEST_F(FollowUpMailSheetTest, WithoutAWriterThePlainDraftStaysAndCopiesAsText) {
    auto mail = sheet(false);
    EXPECT_FALSE(mail->canWrite());
    // With no writer this must do nothing at all: no request goes out and the instruction is not
    // saved either.
    mail->rewrite();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_TRUE(saved.isEmpty());
    mail->setSubject(QStringLiteral("Neu"));
    mail->copy();
    // A second copy must leave copied() true; a toggle would pass after one call and fail here.
    mail->copy();
    EXPECT_TRUE(mail->copied());
    // The copied text is the subject line, a blank line and the body. The recipients are not part
    // of it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Betreff: Neu\n\nHallo zusammen,\n\ndanke."));
}

TEST_F(FollowUpMailSheetTest, AWriteSavesTheInstructionFirstAndKeepsTheRecipients) {
    auto mail = sheet(true);
    mail->setInstruction(QStringLiteral("Förmlich."));
    mail->rewrite();
    EXPECT_EQ(saved, QStringList{QStringLiteral("Förmlich.")});
    EXPECT_EQ(asked, QStringList{QStringLiteral("Förmlich.")});
    EXPECT_TRUE(mail->writing());
    EXPECT_FALSE(mail->openInMailProgram()) << "no opening while writing";
    mail->rewrite();
    EXPECT_EQ(asked.size(), 1) << "one write at a time";

    // Moving the callback out leaves pending empty before it runs, so one answer cannot be
    // delivered twice. An empty optional is how the writer reports failure.
    std::exchange(pending, {})(std::nullopt);
    EXPECT_FALSE(mail->writing());
    EXPECT_EQ(mail->problem(),
              QStringLiteral("Der Entwurf ließ sich nicht schreiben. Der einfache Entwurf bleibt stehen."));
    EXPECT_EQ(mail->draft(), fixed);

    // A new attempt clears the old problem at once, before its answer is there.
    mail->rewrite();
    EXPECT_TRUE(mail->problem().isEmpty());
    // The answer names a different recipient on purpose: subject and body are taken over, while
    // the recipients stay those of the fixed draft.
    std::exchange(pending, {})(Sheet::Draft{{QStringLiteral("other@example.org")}, QStringLiteral("Betreff neu"),
                                            QStringLiteral("Text neu")});
    EXPECT_EQ(mail->draft().recipients, fixed.recipients);
    EXPECT_EQ(mail->subject(), QStringLiteral("Betreff neu"));
    EXPECT_EQ(mail->body(), QStringLiteral("Text neu"));

    // A sheet closed while its write runs takes no answer.
    mail->rewrite();
    // The callback is kept past the sheet's life and called afterwards, so it has to notice that
    // its sheet is gone before touching any member.
    auto late = std::exchange(pending, {});
    mail.reset();
    late(Sheet::Draft{});
}

// The mail program gets the draft as a mailto link; Python's URL parser reads it back.
TEST_F(FollowUpMailSheetTest, TheMailProgramGetsALinkThatReadsBackAsTheDraft) {
    auto mail = sheet(false);
    QList<QUrl> opened;
    Sheet::opener() = [&](const QUrl& url) {
        opened << url;
        return true;
    };
    // These characters have a meaning in a URL: a bare & would start a new field, # would cut off
    // the rest, and + would read back as a space. The control character checks input that cannot
    // appear raw in a link.
    mail->setSubject(QStringLiteral("Plan & Ziele\u0007 = 100 %?"));
    mail->setBody(QStringLiteral("Zeile 1\nZeile 2 #3 +x"));
    EXPECT_TRUE(mail->openInMailProgram());
    ASSERT_EQ(opened.size(), 1);
    const auto parsed = testsupport::run(
        testsupport::python(),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, json, urllib.parse as u\n"
                        "p = u.urlsplit(sys.argv[1]); q = u.parse_qs(p.query)\n"
                        "print(json.dumps({'scheme': p.scheme, 'to': u.unquote(p.path), 'subject': q['subject'][0], "
                        "'body': q['body'][0]}))"),
         QString::fromUtf8(opened.first().toEncoded())});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err.toStdString();
    const QJsonObject fields = QJsonDocument::fromJson(parsed.out).object();
    EXPECT_EQ(fields.value("scheme").toString(), "mailto");
    EXPECT_EQ(fields.value("to").toString(), "ada@example.org,ben@example.org");
    // Compared with what the sheet holds, not with the literal above, so the check is that link
    // and sheet agree.
    EXPECT_EQ(fields.value("subject").toString(), mail->subject());
    // Line breaks in a mailto body are written as CRLF, so they are brought back to the sheet's
    // plain newline before comparing.
    EXPECT_EQ(fields.value("body").toString().replace("\r\n", "\n"), mail->body());
}

// Closing after a failed start would lose the user's edits: the sheet stays open and says why.
TEST_F(FollowUpMailSheetTest, AMailProgramThatCannotBeOpenedKeepsTheSheetOpen) {
    auto mail = sheet(false);
    Sheet::opener() = [](const QUrl&) { return false; };
    mail->setBody(QStringLiteral("bearbeitet"));
    EXPECT_FALSE(mail->openInMailProgram());
    EXPECT_FALSE(mail->openProblem().isEmpty());
    EXPECT_EQ(mail->body(), QStringLiteral("bearbeitet"));
}
