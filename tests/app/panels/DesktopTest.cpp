// On a private X server: what the panels put on the clipboard, as xclip reads it, and the mail
// link the follow-up sheet hands to the desktop, as a private mailto handler receives it (read
// back with Python's urllib).
#include "KeltoUI/MeetingPanels/FollowUpMailSheetState.h"
#include "KeltoUI/Shell/ConsentAnnouncement.h"
#include "Storage/Reports/MeetingExport.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// xclip reads the selection while this process keeps serving it.
QString clipboardAsXclipReadsIt() {
    // This process owns the clipboard and has to answer xclip's request from its event loop.
    // Blocking in waitForFinished() would leave xclip waiting for an answer that cannot come, so
    // events are processed until it ends.
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return xclip.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(xclip.exitCode(), 0) << xclip.readAllStandardError().toStdString();
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

} // namespace

TEST(PanelsOnTheDesktop, TheConsentTextAndTheMailReachTheClipboardAsPlainText) {
    testsupport::TempDir temp;
    QSettings defaults(temp.file(QStringLiteral("veskara.conf")), QSettings::IniFormat);
    // The dash and the German quotation marks lie outside ASCII, so a wrong encoding on the way
    // would show.
    defaults.setValue(QStringLiteral("consentText.de"), QStringLiteral("Wir nehmen auf – okay? „Ja“"));
    keltoui::ConsentAnnouncement::copy(keltoui::ConsentAnnouncement::Language::de, defaults);
    EXPECT_EQ(clipboardAsXclipReadsIt(), QStringLiteral("Wir nehmen auf – okay? „Ja“"));

    keltoui::FollowUpMailSheetState mail({{}, QStringLiteral("Planung"), QStringLiteral("Zeile 1\nZeile 2")}, {}, {},
                                         {}, {}, {});
    // The copy puts the subject in front as a "Betreff:" line, followed by an empty line and the
    // body.
    mail.copy();
    EXPECT_EQ(clipboardAsXclipReadsIt(), QStringLiteral("Betreff: Planung\n\nZeile 1\nZeile 2"));
}

TEST(PanelsOnTheDesktop, TheMailProgramReceivesTheDraftAsAMailtoLink) {
    testsupport::TempDir temp;
    const QString received = temp.file(QStringLiteral("received.txt"));
    const QString handler = temp.file(QStringLiteral("mail-handler.sh"));
    // The script writes its first argument, the link, to the file without a line break at the end.
    // arg() replaces %1 and leaves the %s for printf alone.
    testsupport::writeFile(handler, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(received).toUtf8());
    // Without the execute permission the desktop entry below could not start the script.
    QFile::setPermissions(handler, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(temp.file(QStringLiteral("data/applications")));
    QDir().mkpath(temp.file(QStringLiteral("config")));
    // arg() fills in %1 and leaves %u, the desktop entry's placeholder for a single URL. The
    // MimeType line declares that the program handles mailto links.
    testsupport::writeFile(temp.file(QStringLiteral("data/applications/test-mail.desktop")),
                           QStringLiteral("[Desktop Entry]\nType=Application\nName=Test Mail\nExec=%1 %u\n"
                                          "MimeType=x-scheme-handler/mailto;\n")
                               .arg(handler)
                               .toUtf8());
    // Names the entry as the default for mailto, so the choice does not depend on other mail
    // programs.
    testsupport::writeFile(temp.file(QStringLiteral("config/mimeapps.list")),
                           "[Default Applications]\nx-scheme-handler/mailto=test-mail.desktop\n");
    // Child processes inherit these variables, so they must be set before the link is opened. They
    // point the search at the temporary folders and hide the handlers installed on the machine.
    qputenv("XDG_DATA_HOME", temp.file(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", temp.file(QStringLiteral("config")).toUtf8());
    qputenv("XDG_DATA_DIRS", temp.file(QStringLiteral("data")).toUtf8());
    // With a known desktop, xdg-open would call that desktop's own opener. Without these variables
    // it takes its generic way, which reads the files written above.
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");

    // Subject and body hold characters with a meaning in a URL: & and = separate fields, % starts
    // an escape, # starts a fragment. Left unescaped, they would cut or change the fields read
    // back below.
    keltoui::FollowUpMailSheetState mail(
        {{QStringLiteral("ada@example.org")}, QStringLiteral("Plan & Ziele = 100 %?"),
         QStringLiteral("Hallo,\nZeile #2 +x")},
        {}, {}, {}, {}, [](const keltoui::FollowUpMailSheetState::Draft& draft) {
            return storage::MeetingExport::MailDraft{draft.recipients, draft.subject, draft.body}.url();
        });
    ASSERT_TRUE(mail.openInMailProgram()) << "xdg-open found the handler";
    // The call returns before the handler has run. The shell creates the file empty before printf
    // writes to it, so the size is awaited, not the file's existence.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return QFileInfo(received).size() > 0; }, 30000));
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // parse_qs turns a bare + into a space, so the "+x" in the body survives only if the link
    // carries it as %2B.
    const auto parsed = testsupport::run(
        testsupport::python(),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, json, urllib.parse as u\n"
                        "p = u.urlsplit(sys.argv[1]); q = u.parse_qs(p.query)\n"
                        "print(json.dumps({'to': u.unquote(p.path), 'subject': q['subject'][0], 'body': q['body'][0]}))"),
         QString::fromUtf8(file.readAll())});
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err.toStdString();
    const QJsonObject fields = QJsonDocument::fromJson(parsed.out).object();
    EXPECT_EQ(fields.value("to").toString(), "ada@example.org");
    EXPECT_EQ(fields.value("subject").toString(), "Plan & Ziele = 100 %?");
    // Line breaks in a mailto link are usually written as CR LF, so both forms are accepted.
    EXPECT_EQ(fields.value("body").toString().replace("\r\n", "\n"), "Hallo,\nZeile #2 +x");
}
