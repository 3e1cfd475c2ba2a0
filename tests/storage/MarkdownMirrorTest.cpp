#include "Storage/Reports/MarkdownMirror.h"

#include "ExportFixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QXmlStreamReader>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using storage::MarkdownMirror;
using storage::MeetingDocument;

namespace {

const char* const frontMatterScript = R"(
import sys, json, yaml
lines = sys.stdin.read().split('\n')
assert lines[0] == '---'
end = lines.index('---', 1)
data = yaml.load('\n'.join(lines[1:end]), Loader=yaml.BaseLoader)
print(json.dumps({'end': end, 'data': data}))
)";

QJsonObject frontMatter(const QString& markdown) {
    return QJsonDocument::fromJson(fixtures::python(frontMatterScript, markdown.toUtf8())).object();
}

// The body after the front matter as cmark reads it: headings "level:text", hard line breaks,
// list items, link destinations.
struct Parsed {
    QStringList headings;
    int lineBreaks = 0;
    int items = 0;
    QStringList links;
};

Parsed parsed(const QString& markdown) {
    const qsizetype end = markdown.indexOf(QStringLiteral("\n---\n"));
    const QByteArray xml =
        testsupport::run(QStringLiteral("cmark"), {QStringLiteral("-t"), QStringLiteral("xml")},
                         markdown.mid(end + 5).toUtf8())
            .out;
    Parsed result;
    QXmlStreamReader reader(xml);
    QString heading;
    int level = 0, depth = 0;
    bool inText = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("heading")) {
                level = reader.attributes().value(QStringLiteral("level")).toInt();
                heading.clear();
                depth = 1;
            } else if (name == QLatin1String("linebreak")) {
                ++result.lineBreaks;
            } else if (name == QLatin1String("item")) {
                ++result.items;
            } else if (name == QLatin1String("link")) {
                result.links << reader.attributes().value(QStringLiteral("destination")).toString();
            } else if (depth) {
                ++depth;
                inText = name == QLatin1String("text") || name == QLatin1String("code");
            }
        } else if (reader.isCharacters() && depth && inText) {
            heading += reader.text();
        } else if (reader.isEndElement() && depth) {
            inText = false;
            if (--depth == 0) result.headings << QString::number(level) + QLatin1Char(':') + heading;
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return result;
}

class MarkdownMirrorTest : public fixtures::ExportTest {};

} // namespace

TEST_F(MarkdownMirrorTest, RendersAMeetingAsFrontMatterHeadingInfoNotesSummaryAndTranscript) {
    const QString expected = QString::fromUtf8(R"(---
id: 00000007-0000-0000-0000-000000000000
title: "Planung Q1"
date: 2025-03-14
start: 09:05
end: 10:35
duration: 01:30:30
area: "Arbeit"
project: "Messe"
tags: ["Kunde", "Intern"]
participants: ["Anna Berg", "Ben"]
status: finished
---

# Planung Q1

Freitag, 14. März 2025, 09:05–10:35 Uhr  
Teilnehmende: @Anna Berg, @Ben  
Unterlagen: Agenda.pdf

## Notizen

Siehe [Plan](https://plan.de) und <https://x.de>

## Zusammenfassung

## Kurzfassung
- Mit Anna besprochen, mailto:anna@firma.de

## Transkript

- **00:00:05 Anna Berg:** Hallo zusammen wir fangen an
- **01:02:03 Ben:** Gut.
)");
    const QString text = MarkdownMirror::render(fixtures::sampleDocument());
    EXPECT_EQ(text, expected);

    const Parsed body = parsed(text);
    EXPECT_EQ(body.headings, QStringList({"1:Planung Q1", "2:Notizen", "2:Zusammenfassung", "2:Kurzfassung",
                                          "2:Transkript"}));
    EXPECT_EQ(body.lineBreaks, 2); // the info block's three lines
    EXPECT_EQ(body.items, 3);
    EXPECT_EQ(body.links, QStringList({"https://plan.de", "https://x.de"})); // only the notes keep links

    const QJsonObject yaml = frontMatter(text);
    EXPECT_EQ(yaml[QStringLiteral("end")].toInt(), 12);
    const QJsonObject data = yaml[QStringLiteral("data")].toObject();
    EXPECT_EQ(data[QStringLiteral("participants")].toArray(), QJsonArray({"Anna Berg", "Ben"}));
    EXPECT_EQ(data[QStringLiteral("duration")].toString(), QStringLiteral("01:30:30"));
}

TEST_F(MarkdownMirrorTest, FrontMatterHoldsAnyTitleAndNameAsYamlReadsIt) {
    MeetingDocument d = fixtures::sampleDocument();
    d.meeting.title = QString::fromUtf8("A \"B\" \\ C\n---\n# Böse\r\nx\u2028y\u0085z\x01");
    d.area->name = QStringLiteral("  Kunde: Müller ");
    d.project->name = QStringLiteral("[a, b]\ttab");
    d.tags = {fixtures::tag("#x"), fixtures::tag("'y'\n- z")};
    d.participants = {fixtures::person(2, "Ann \"Nan\" \\")};
    const QString text = MarkdownMirror::render(d);

    const QJsonObject yaml = frontMatter(text);
    EXPECT_EQ(yaml[QStringLiteral("end")].toInt(), 12);
    const QJsonObject data = yaml[QStringLiteral("data")].toObject();
    EXPECT_EQ(data[QStringLiteral("title")].toString(), d.meeting.title.trimmed());
    EXPECT_EQ(data[QStringLiteral("area")].toString(), d.area->name);
    EXPECT_EQ(data[QStringLiteral("project")].toString(), d.project->name);
    EXPECT_EQ(data[QStringLiteral("tags")].toArray(), QJsonArray({"#x", "'y'\n- z"}));
    EXPECT_EQ(data[QStringLiteral("participants")].toArray(),
              QJsonArray({QString::fromUtf8("Ann \"Nan\" \\")}));
    EXPECT_EQ(data[QStringLiteral("status")].toString(), QStringLiteral("finished"));

    // The heading stays one heading; its line breaks became spaces.
    const Parsed body = parsed(text);
    ASSERT_FALSE(body.headings.isEmpty());
    EXPECT_TRUE(body.headings.first().startsWith(QString::fromUtf8("1:A \"B\" \\ C --- # Böse  x y z")))
        << body.headings.first().toStdString();
    EXPECT_EQ(body.headings.filter(QRegularExpression(QStringLiteral("^1:"))).size(), 1);
}

TEST_F(MarkdownMirrorTest, LeavesOutWhatTheMeetingDoesNotHave) {
    MeetingDocument d;
    d.meeting = storage::Meeting{.id = fixtures::id(8),
                                 .title = QStringLiteral("   "),
                                 .startedAt = fixtures::at(2025, 7, 1, 6, 0),
                                 .notes = QStringLiteral(" \n "),
                                 .summaryMarkdown = QStringLiteral(" \n\t")};
    const QStringList lines = MarkdownMirror::render(d).split(QLatin1Char('\n'));
    EXPECT_EQ(lines, QStringList({"---",
                                  "id: 00000008-0000-0000-0000-000000000000",
                                  "title: \"Meeting\"",
                                  "date: 2025-07-01",
                                  "start: 08:00",
                                  "tags: []",
                                  "participants: []",
                                  "status: recording",
                                  "---",
                                  "",
                                  "# Meeting",
                                  "",
                                  QString::fromUtf8("Dienstag, 1. Juli 2025, 08:00 Uhr"),
                                  "",
                                  "## Notizen",
                                  "",
                                  "Keine.",
                                  "",
                                  "## Transkript",
                                  "",
                                  "Keine.",
                                  ""}));
}

TEST_F(MarkdownMirrorTest, TranscriptTimesCountHoursBeyondADay) {
    MeetingDocument d = fixtures::sampleDocument();
    d.lines = {fixtures::line(90'000'000, "Ben", "spät")};
    EXPECT_TRUE(MarkdownMirror::render(d).endsWith(QString::fromUtf8("- **25:00:00 Ben:** spät\n")));
}

TEST(MarkdownMirrorLinks, ReducesLinksAndAutolinksToWhatShows) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"[Anna](veskara://person/1) und [x]()", "Anna und x"},
        {"[](https://a.de)", ""},
        {"<https://a.de/x> <mailto:a@b.de> <ftp://c.de>", "https://a.de/x mailto:a@b.de <ftp://c.de>"},
        {"![Bild](bild.png) [ref][1] https://bare.de @Anna", "!Bild [ref][1] https://bare.de @Anna"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkdownMirror::withoutLinks(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
}

TEST(MarkdownMirrorNames, MakesOneSafePathComponent) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {QStringLiteral("a/b: c?"), QStringLiteral("a-b- c-")},
        {QStringLiteral(" . . "), QStringLiteral("Ohne Titel")},
        {QStringLiteral(".x\r\ny."), QStringLiteral("x--y")},
        {QStringLiteral("%*|\"<>\\\t"), QStringLiteral("--------")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b\x1f c\x7f\u0085d\u009f"),
         QStringLiteral("a-b- c--d-")},
        {QChar(0) + QStringLiteral("x\x1b"), QStringLiteral("-x-")},
        // Direction marks: "Rechnung\u202Efdp.exe" would show as "Rechnungexe.pdf".
        {QStringLiteral("Rechnung\u202Efdp.exe"), QStringLiteral("Rechnungfdp.exe")},
        {QStringLiteral("\u202A\u202B\u202C\u202Da\u2066\u2067\u2068\u2069b\u200E\u200F\u061Cc"),
         QStringLiteral("abc")},
        {QStringLiteral("\u202E \u2067."), QStringLiteral("Ohne Titel")},
        {QString(200, QLatin1Char('a')), QString(120, QLatin1Char('a'))},
        {QStringLiteral("a").repeated(119) + QStringLiteral(" b"), QStringLiteral("a").repeated(119) + " "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkdownMirror::safe(c.text), c.expected) << c.text.toStdString();

    // 120 four-byte characters would be 480 bytes: cut at whole characters to fit 255.
    const QString emoji = QString::fromUtf8("😀").repeated(130);
    const QString cut = MarkdownMirror::safe(emoji);
    EXPECT_EQ(cut, QString::fromUtf8("😀").repeated(63));
    EXPECT_LE(MarkdownMirror::safe(QString::fromUtf8("é").repeated(130), 100).toUtf8().size(), 100);
}

TEST_F(MarkdownMirrorTest, PlacesTheFileUnderAreaAndProject) {
    const MarkdownMirror mirror(QStringLiteral("/m"));
    MeetingDocument d = fixtures::sampleDocument();
    d.meeting.title = QStringLiteral("Plan/Ist");
    EXPECT_EQ(mirror.fileURL(d), QStringLiteral("/m/Arbeit/Messe/2025-03-14 0905 Plan-Ist.md"));
    d.area.reset();
    EXPECT_EQ(mirror.fileURL(d), QStringLiteral("/m/Messe/2025-03-14 0905 Plan-Ist.md"));
    d.project.reset();
    d.meeting.title = QStringLiteral(" ");
    EXPECT_EQ(mirror.fileURL(d), QStringLiteral("/m/2025-03-14 0905 Meeting.md"));

    d.meeting.title = QString::fromUtf8("ü").repeated(120);
    const QString name = QFileInfo(mirror.fileURL(d)).fileName();
    EXPECT_LE(name.toUtf8().size(), 248);
    EXPECT_GE(name.toUtf8().size(), 247);
    EXPECT_TRUE(name.endsWith(QStringLiteral("ü.md")));
}

namespace {

class MirrorWriteTest : public fixtures::ExportTest {
protected:
    QString root() const { return dir.file(QStringLiteral("Documents/veskara")); }
    static int mode(const QString& path) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
        return int(info.st_mode & 07777);
    }
    static QString read(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return QString::fromUtf8(file.readAll());
    }
    static QStringList files(const QString& folder) {
        QStringList result;
        QDir base(folder);
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
            result << base.relativeFilePath(it.next());
        result.sort();
        return result;
    }

    testsupport::TempDir dir;
};

} // namespace

TEST_F(MirrorWriteTest, WritesThePrivateFileInPrivateFolders) {
    const MarkdownMirror mirror(root());
    const MeetingDocument d = fixtures::sampleDocument();
    const QString path = mirror.write(d);
    EXPECT_EQ(path, root() + QStringLiteral("/Arbeit/Messe/2025-03-14 0905 Planung Q1.md"));
    EXPECT_EQ(read(path), MarkdownMirror::render(d));
    EXPECT_EQ(mode(path), 0600);
    for (const char* folder :
         {"Documents", "Documents/veskara", "Documents/veskara/Arbeit", "Documents/veskara/Arbeit/Messe"})
        EXPECT_EQ(mode(dir.file(QString::fromLatin1(folder))), 0700) << folder;

    // A file an older release left readable by others is tightened when it is written again.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    mirror.write(d);
    EXPECT_EQ(mode(path), 0600);
    EXPECT_EQ(files(root()), QStringList({"Arbeit/Messe/2025-03-14 0905 Planung Q1.md"}));
}

TEST_F(MirrorWriteTest, ARenameOrMoveRemovesThePreviousFileOnlyInsideTheRoot) {
    const MarkdownMirror mirror(root());
    MeetingDocument d = fixtures::sampleDocument();
    d.meeting.mirrorPath = mirror.write(d);
    d.meeting.title = QStringLiteral("Neu");
    d.project.reset();
    d.meeting.mirrorPath = mirror.write(d);
    EXPECT_EQ(files(root()), QStringList({"Arbeit/2025-03-14 0905 Neu.md"}));

    // A sibling folder whose name merely begins like the root is outside it.
    const QString sibling = root() + QStringLiteral("-alt/x.md");
    QDir().mkpath(QFileInfo(sibling).path());
    QFile(sibling).open(QIODevice::WriteOnly);
    d.meeting.mirrorPath = sibling;
    mirror.write(d);
    EXPECT_TRUE(QFile::exists(sibling));

    // The same file reached through a link into the root is the file just written: kept.
    QFile::link(root(), dir.file(QStringLiteral("link")));
    d.meeting.mirrorPath = dir.file(QStringLiteral("link/Arbeit/2025-03-14 0905 Neu.md"));
    const QString path = mirror.write(d);
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(MirrorWriteTest, TwoMeetingsWithOneTitleInOneMinuteGetTwoFiles) {
    const MarkdownMirror mirror(root());
    MeetingDocument first = fixtures::sampleDocument();
    MeetingDocument second = first;
    second.meeting.id = fixtures::id(9);
    const QString a = mirror.write(first);
    const QString b = mirror.write(second);
    EXPECT_EQ(QFileInfo(b).fileName(), QStringLiteral("2025-03-14 0905 Planung Q1 (2).md"));
    EXPECT_TRUE(read(a).contains(QStringLiteral("id: 00000007-")));
    EXPECT_TRUE(read(b).contains(QStringLiteral("id: 00000009-")));

    // Each keeps its own file on the next write, also without a stored path.
    second.meeting.mirrorPath = b;
    EXPECT_EQ(mirror.write(second), b);
    EXPECT_EQ(mirror.write(first), a);
    second.meeting.mirrorPath.reset();
    EXPECT_EQ(mirror.write(second), b);
    EXPECT_EQ(files(root()).size(), 2);
}

TEST_F(MirrorWriteTest, LongTitlesAndNamesFitTheFileSystem) {
    const MarkdownMirror mirror(root());
    MeetingDocument d = fixtures::sampleDocument();
    d.meeting.title = QString::fromUtf8("😀").repeated(120);
    d.area->name = QString::fromUtf8("ä").repeated(200);
    const QString path = mirror.write(d);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_LE(QFileInfo(path).fileName().toUtf8().size(), 248);
    EXPECT_EQ(mirror.write(d), path); // replacing it needs room for the temporary name too
    EXPECT_EQ(read(path), MarkdownMirror::render(d));
}

TEST_F(MirrorWriteTest, AFolderThatCannotBeMadeFailsWithoutWriting) {
    QDir().mkpath(dir.path());
    QFile blocker(dir.file(QStringLiteral("Documents")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const MarkdownMirror mirror(root());
    try {
        mirror.write(fixtures::sampleDocument());
        ADD_FAILURE() << "written";
    } catch (const storage::MirrorError& error) {
        EXPECT_EQ(error.kind(), storage::MirrorError::Kind::folder);
        EXPECT_TRUE(error.description().startsWith(QString::fromUtf8("Der Ordner „"))) << error.what();
    }
}

TEST_F(MirrorWriteTest, AMeetingNeverTakesOverTheFileAnotherMeetingOwnsNow) {
    const MarkdownMirror mirror(root());
    MeetingDocument a = fixtures::sampleDocument();
    MeetingDocument b = a;
    b.meeting.id = fixtures::id(9);
    a.meeting.mirrorPath = mirror.write(a);
    b.meeting.mirrorPath = mirror.write(b);
    const QString first = *a.meeting.mirrorPath;

    ASSERT_TRUE(QFile::remove(first)); // the user deletes A's file
    b.meeting.mirrorPath = mirror.write(b);
    ASSERT_EQ(*b.meeting.mirrorPath, first); // B takes the free name; A's stored path names it now

    a.meeting.mirrorPath = mirror.write(a);
    EXPECT_NE(*a.meeting.mirrorPath, first);
    a.meeting.title = QStringLiteral("Umbenannt");
    a.meeting.mirrorPath = mirror.write(a);
    // A stored path that names another meeting's file is not A's to remove.
    a.meeting.mirrorPath = first;
    a.meeting.mirrorPath = mirror.write(a);

    EXPECT_TRUE(read(first).contains(QStringLiteral("id: 00000009-")));
    EXPECT_TRUE(read(*a.meeting.mirrorPath).contains(QStringLiteral("id: 00000007-")));
    EXPECT_EQ(files(root()), QStringList({"Arbeit/Messe/2025-03-14 0905 Planung Q1.md",
                                          "Arbeit/Messe/2025-03-14 0905 Umbenannt.md"}));
}

TEST_F(MirrorWriteTest, AFifoAtTheNameIsNotTheMeetingsFile) {
    using namespace std::chrono_literals;
    const MarkdownMirror mirror(root());
    MeetingDocument d = fixtures::sampleDocument();
    const QString taken = mirror.fileURL(d);
    const QByteArray fifo = QFile::encodeName(taken);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(taken).path()));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);

    std::future<QString> written = std::async(std::launch::async, [&] { return mirror.write(d); });
    if (written.wait_for(10s) != std::future_status::ready) {
        ADD_FAILURE() << "the write waits for a writer on the FIFO";
        ::close(::open(fifo.constData(), O_WRONLY | O_CLOEXEC)); // lets the waiting open return
    }
    const QString path = written.get();
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("2025-03-14 0905 Planung Q1 (2).md"));

    // Also as the stored path it is neither written nor removed.
    d.meeting.mirrorPath = taken;
    EXPECT_EQ(mirror.write(d), path);
    struct stat info {};
    EXPECT_EQ(::lstat(fifo.constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(MirrorWriteTest, ControlCharactersInNamesBecomeDashes) {
    const MarkdownMirror mirror(root());
    MeetingDocument d = fixtures::sampleDocument();
    d.meeting.title = QStringLiteral("Plan") + QChar(0) + QStringLiteral("ung\x01 Q1");
    d.area->name = QStringLiteral("ar") + QChar(0) + QStringLiteral("ea");
    d.project->name = QStringLiteral("Mes\u0085se\x7f");
    const QString path = mirror.write(d);
    EXPECT_EQ(path, root() + QStringLiteral("/ar-ea/Mes-se-/2025-03-14 0905 Plan-ung- Q1.md"));
    EXPECT_EQ(mirror.fileURL(d), path);
    EXPECT_EQ(files(root()), QStringList({"ar-ea/Mes-se-/2025-03-14 0905 Plan-ung- Q1.md"}));
    EXPECT_EQ(storage::MeetingExport::suggestedFileName(d), QStringLiteral("Plan-ung- Q1.md"));
}

TEST_F(MirrorWriteTest, AWriteKilledBeforeItsEndLeavesNothingUnderTheName) {
    const MarkdownMirror mirror(root());
    const MeetingDocument d = fixtures::sampleDocument();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        MarkdownMirror::beforeMoveForTests = [] { ::raise(SIGKILL); };
        mirror.write(d);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    EXPECT_FALSE(QFileInfo::exists(mirror.fileURL(d)));
    const QStringList left = files(root());
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(mode(root() + QLatin1Char('/') + left.first()), 0600);

    // The next write takes the meeting's own name and clears what the killed one left.
    EXPECT_EQ(mirror.write(d), mirror.fileURL(d));
    EXPECT_EQ(files(root()), QStringList({"Arbeit/Messe/2025-03-14 0905 Planung Q1.md"}));
}
