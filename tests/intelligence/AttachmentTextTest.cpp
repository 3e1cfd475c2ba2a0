#include "Intelligence/AttachmentText.h"

#include "Support/Graphemes.h"
#include "TestSupport.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using intelligence::AttachmentText;
using testsupport::TempDir;

namespace {

QString write(const TempDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.file(name);
    testsupport::writeFile(path, bytes);
    return path;
}

// An Office file built by make_office.py.
QString office(const TempDir& dir, const QString& kind, const QString& name) {
    const QString path = dir.file(name);
    testsupport::run(testsupport::python(),
                     {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/intelligence/make_office.py"), kind, path});
    return path;
}

std::optional<QString> read(const QString& path) {
    return AttachmentText::read(path);
}

// Resident memory at its peak so far, in MiB.
long peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

TEST(AttachmentCleanTest, LinesAndBlanks) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("a\u00A0b"), "a b"},
        {"  eins \t\nzwei\t", "eins\nzwei"},
        {"a\n\n\n\n\n\nb", "a\n\nb"},
        {"a\r\nb\r\nc", "a\n\nb\n\nc"},
        {"a\r\n\r\nb", "a\n\nb"},
        {QStringLiteral("a\u2028b\u0085c"), "a\nb\nc"},
        {QStringLiteral("\n \u3000 x \u2003\n\n"), "x"},
        {" \n\t\n ", ""},
    };
    for (const auto& [text, cleaned] : cases)
        EXPECT_EQ(AttachmentText::clean(text), cleaned) << text.toStdString();
}

TEST(AttachmentTextTest, TextFilesAndTheCap) {
    TempDir dir;
    EXPECT_EQ(read(write(dir, "Notiz.TXT", "  Größe \r\nMaß")), "Größe\n\nMaß");
    EXPECT_EQ(read(write(dir, "daten.json", "\xEF\xBB\xBF{\"a\": 1}")), "{\"a\": 1}")
        << "the byte order mark is dropped";
    EXPECT_EQ(read(write(dir, "latin1.txt",
                         "Gr\xF6\xDF"
                         "e")),
              std::nullopt)
        << "UTF-8 only";
    EXPECT_EQ(read(write(dir, "cut.md", "ab\xC3")), std::nullopt);
    EXPECT_EQ(read(write(dir, "leer.csv", "  \n\t\n  \r\n")), std::nullopt);
    EXPECT_EQ(read(dir.file("fehlt.txt")), std::nullopt);

    const QByteArray long70k = QByteArray(70000, 'x');
    EXPECT_EQ(read(write(dir, "lang.log", long70k)), QString(60000, QLatin1Char('x')));
    EXPECT_EQ(read(write(dir, "genau.txt", QByteArray(60000, 'y'))), QString(60000, QLatin1Char('y')));
}

// A NUL in a text file is no text: the text keeps what comes after it (SQLite's text functions and
// the language models would otherwise see only what comes before the first).
TEST(AttachmentTextTest, TextFilesKeepNoNul) {
    TempDir dir;
    const struct {
        const char* name;
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {"Notiz.txt", QByteArray("Angebot\0 pr\xC3\xBC" "fen\0\0", 18), "Angebot pr\xC3\xBC" "fen"},
        {"Liste.csv", QByteArray("Name;Firma\0\nAnna;Kelto\0", 23), "Name;Firma\nAnna;Kelto"},
        {"Protokoll.md", QByteArray("\0# Titel\n\0\nText", 15), "# Titel\n\nText"},
    };
    for (const auto& c : cases) {
        const std::optional<QString> text = read(write(dir, QString::fromUtf8(c.name), c.bytes));
        ASSERT_TRUE(text) << c.name;
        EXPECT_EQ(*text, QString::fromUtf8(c.text)) << c.name;
        EXPECT_FALSE(text->contains(QChar(u'\0'))) << c.name;
    }
}

// The cut counts UTF-16 units, as the text is stored and sent: it ends before a character that
// does not fit whole, and never inside a code point, even in one character of a million marks.
TEST(AttachmentTextTest, TheCutCountsStoredUnits) {
    TempDir dir;
    const QString family = QStringLiteral("👨‍👩‍👧‍👦"); // seven code points, eleven units
    const QString accent = QStringLiteral("\u0301");
    const QString stem = QStringLiteral("\U0001D165"); // a combining mark beyond the BMP
    const QString z = QStringLiteral("z");
    const struct {
        const char* what;
        QString text;
        QString kept;
    } cases[] = {
        {"a family that fits", z.repeated(59989) + family + QStringLiteral("überzählig"),
         z.repeated(59989) + family},
        {"a family across the cut", z.repeated(59990) + family, z.repeated(59990)},
        {"a surrogate pair across the cut", z.repeated(59999) + QStringLiteral("😀"), z.repeated(59999)},
        {"one letter under a million accents", QStringLiteral("a") + accent.repeated(1'000'000),
         QStringLiteral("a") + accent.repeated(59999)},
        {"one letter under marks of two units", QStringLiteral("a") + stem.repeated(100'000),
         QStringLiteral("a") + stem.repeated(29999)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto kept = read(write(dir, QStringLiteral("schnitt.txt"), c.text.toUtf8()));
        ASSERT_TRUE(kept);
        EXPECT_LE(kept->size(), AttachmentText::maxCharacters);
        EXPECT_TRUE(*kept == c.kept) << kept->size() << " units instead of " << c.kept.size();
    }
}

TEST(AttachmentTextTest, OnlyTheGivenRegularFile) {
    TempDir dir;
    const QString target = write(dir, "echt.txt", "geheim");
    ASSERT_TRUE(QFile::link(target, dir.file("verweis.txt")));
    EXPECT_EQ(read(dir.file("verweis.txt")), std::nullopt) << "a link is not followed";
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("rohr.txt")).constData(), 0600), 0);
    EXPECT_EQ(read(dir.file("rohr.txt")), std::nullopt) << "a pipe is not opened (and nothing blocks)";
    EXPECT_EQ(read(dir.path()), std::nullopt);
}

TEST(AttachmentTextTest, PdfMadeByQt) {
    TempDir dir;
    const QString path = dir.file("Bericht.PDF");
    testsupport::run(QStringLiteral(MAKE_TEST_PDF),
                     {"-platform", "offscreen", path,
                      QStringLiteral("Quartalsbericht Größe\nÜbergabe am Montag"),
                      QStringLiteral("Zweite Seite mit Maßen")});
    const auto text = read(path);
    ASSERT_TRUE(text);
    // Poppler ends each page's text with a line break, so the pages stand apart.
    EXPECT_EQ(*text, "Quartalsbericht Größe\nÜbergabe am Montag\n\nZweite Seite mit Maßen");

    EXPECT_EQ(read(write(dir, "kaputt.pdf", "%PDF-1.4\nkein PDF")), std::nullopt);

    // The PDF reader itself opens only the given regular file.
    ASSERT_TRUE(QFile::link(path, dir.file("verweis.pdf")));
    EXPECT_EQ(AttachmentText::pdf(dir.file("verweis.pdf"), intelligence::ReadBudget()), std::nullopt)
        << "a link is not followed";
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("rohr.pdf")).constData(), 0600), 0);
    EXPECT_EQ(AttachmentText::pdf(dir.file("rohr.pdf"), intelligence::ReadBudget()), std::nullopt)
        << "a pipe is not opened";
}

TEST(AttachmentTextTest, GermanTextInAnImage) {
    TempDir dir;
    const QString path = dir.file("Foto.PNG");
    testsupport::run(QStringLiteral("/usr/bin/convert"),
                     {"-size", "1600x420", "xc:white", "-font", "DejaVu-Sans", "-pointsize", "48", "-fill",
                      "black", "-annotate", "+40+100", "Die Übergabe der Unterlagen", "-annotate", "+40+200",
                      "erfolgt am Donnerstag für", "-annotate", "+40+300", "alle Größen und Maße.", path});
    const auto text = read(path);
    ASSERT_TRUE(text);
    const QStringList expected =
        QStringLiteral("Die Übergabe der Unterlagen erfolgt am Donnerstag für alle Größen "
                       "und Maße")
            .split(' ');
    const QStringList lines = text->split('\n');
    EXPECT_EQ(lines.size(), 3) << text->toStdString();
    QSet<QString> words;
    for (const QString& word : text->split(QRegularExpression("[\\s.]+"), Qt::SkipEmptyParts))
        words.insert(word);
    qsizetype found = 0;
    for (const QString& word : expected)
        found += words.contains(word);
    EXPECT_GE(found * 10, expected.size() * 8) << text->toStdString();

    const QString blank = dir.file("leer.jpg");
    testsupport::run(QStringLiteral("/usr/bin/convert"), {"-size", "400x300", "xc:white", blank});
    EXPECT_EQ(read(blank), std::nullopt);
    EXPECT_EQ(read(write(dir, "kein.png", "kein Bild")), std::nullopt);
}

// While every core is busy (a meeting being recorded and transcribed), recognition still takes
// seconds, not minutes: the recogniser's worker threads must not fight the machine for it.
TEST(AttachmentTextTest, RecognitionOnABusyMachine) {
    TempDir dir;
    const QString path = dir.file("Tafel.png");
    testsupport::run(QStringLiteral("/usr/bin/convert"),
                     {"-size", "1200x200", "xc:white", "-font", "DejaVu-Sans", "-pointsize", "48", "-fill",
                      "black", "-annotate", "+40+120", "Besprechung am Freitag", path});
    std::atomic<bool> stop = false;
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
        busy.emplace_back([&stop] {
            volatile unsigned long spin = 0;
            while (!stop.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    QElapsedTimer timer;
    timer.start();
    const auto text = read(path);
    const qint64 elapsed = timer.elapsed();
    stop = true;
    for (std::thread& thread : busy)
        thread.join();
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains(QStringLiteral("Freitag"))) << text->toStdString();
    EXPECT_LT(elapsed, testsupport::wallClockBound(15000));
}

TEST(AttachmentTextTest, SlidesInTheirOrder) {
    TempDir dir;
    const QString deck = office(dir, "deck", "Vortrag.pptx");
    // Slide 2 has no text: positions, not file numbers; its position still counts. Entities are
    // decoded once; "&amp;lt;" stays "&lt;".
    EXPECT_EQ(read(deck), QStringLiteral("Folie 1: Umsatz R&D <neu> &lt; ä\nFolie 3: Ausblick 2026"));
    EXPECT_EQ(
        AttachmentText::slides(write(dir, "kaputt.pptx", "PK\x03\x04 kaputt"), intelligence::ReadBudget()),
        std::nullopt);
}

TEST(AttachmentTextTest, WordAndOpenDocument) {
    TempDir dir;
    const auto word = read(office(dir, "docx", "Protokoll.docx"));
    EXPECT_EQ(word, QStringLiteral("Protokoll der Sitzung\nPunkt\tGröße & Maß\n\nEnde\nneue Zeile"));
    EXPECT_EQ(read(office(dir, "odt", "Übersicht.odt")),
              QStringLiteral("Übersicht\nErster Absatz,   mit Abstand\nZweiter\nAbsatz"));
    // Without extension the content decides.
    EXPECT_EQ(read(office(dir, "docx", "ohne-endung")), word);
    EXPECT_EQ(read(write(dir, "notiz", "Nur Text")), "Nur Text");
    EXPECT_EQ(read(write(dir, "brief.rtf", "{\\rtf1\\ansi Hallo}")), std::nullopt);
    EXPECT_EQ(read(write(dir, "seite.html", "<html><body>Hallo</body></html>")), std::nullopt);
    EXPECT_EQ(read(write(dir, "archiv.zip", QByteArray())), std::nullopt);
}

TEST(AttachmentTextTest, HostileArchivesFailCleanly) {
    TempDir dir;
    const struct {
        const char* kind;
        const char* name;
    } bombs[] = {
        {"bomb-size", "bombe.docx"},    // 300 MiB in one entry
        {"bomb-ratio", "dicht.pptx"},   // 8 MiB packed a thousandfold
        {"bomb-entries", "viele.pptx"}, // 10 002 entries
        {"bomb-lying", "luegt.pptx"},   // declares 1000 bytes, holds 8 MiB
        {"copy", "ohne-endung-bombe"},  // the content reader, with the first bomb
    };
    for (const auto& bomb : bombs) {
        const QString path = QLatin1String(bomb.kind) == QLatin1String("copy")
                                 ? dir.file(bomb.name)
                                 : office(dir, bomb.kind, bomb.name);
        if (QLatin1String(bomb.kind) == QLatin1String("copy")) {
            ASSERT_TRUE(QFile::copy(dir.file("bombe.docx"), path));
        }
        const long before = peakMiB();
        QElapsedTimer timer;
        timer.start();
        EXPECT_FALSE(read(path).has_value()) << bomb.kind;
        EXPECT_LT(timer.elapsed(), testsupport::wallClockBound(5000)) << bomb.kind;
        EXPECT_LT(peakMiB() - before, 32) << bomb.kind << ": nothing large was inflated";
    }
    // Entity expansion inside a document is bounded by the XML reader.
    const long before = peakMiB();
    const auto laughs = read(office(dir, "laughs", "lachen.docx"));
    EXPECT_LT(peakMiB() - before, 32);
    EXPECT_LE(laughs.value_or(QString()).size(), 100000);
}

// One declared text of 4 000 characters used 100 000 times passes the XML reader's bound for one
// entity; together the uses are 400 million characters. Slides, Word and OpenDocument are read in
// the reader's process within its memory and give at most the cut, and this process neither grows
// nor ends.
TEST(AttachmentTextTest, ARepeatedEntityIsBoundedInEveryOfficeReader) {
    TempDir dir;
    const struct {
        const char* kind;
        const char* name;
    } cases[] = {{"repeated-deck", "wort.pptx"}, {"repeated-docx", "wort.docx"}, {"repeated-odt", "wort.odt"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString path = office(dir, c.kind, c.name);
        ASSERT_LT(QFileInfo(path).size(), 2000);
        const long before = peakMiB();
        intelligence::ReadBudget budget(support::Clock::system(), std::chrono::minutes(2), 256ll << 20);
        const auto text = AttachmentText::read(path, &budget);
        EXPECT_LT(peakMiB() - before, 32) << "the entity was expanded in this process";
        EXPECT_LE(text.value_or(QString()).size(), AttachmentText::maxCharacters);
    }
}

// Space elements expand a few kilobytes of archive into tens of millions of spaces: they count as
// they expand, and reading stops at the cut, with the text the whole document would give.
TEST(AttachmentTextTest, SpaceElementsCountAsTheyExpand) {
    TempDir dir;
    const struct {
        const char* kind;
        QString expected;
    } cases[] = {
        // The cut falls inside the run: 60 000 characters in all.
        {"spaces-inside", QStringLiteral("Anfang") + QString(AttachmentText::maxCharacters - 6, QLatin1Char(' '))},
        // Blank paragraphs and the blanks around a word are trimmed, however many there are.
        {"spaces-around", QStringLiteral("Schluss")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const QString path = office(dir, c.kind, QLatin1String(c.kind) + ".odt");
        ASSERT_LT(QFileInfo(path).size(), 4000);
        const long before = peakMiB();
        QElapsedTimer timer;
        timer.start();
        const auto text = read(path);
        EXPECT_LT(timer.elapsed(), testsupport::wallClockBound(3000));
        EXPECT_LT(peakMiB() - before, 32 * testsupport::sanitizerScale) << "the spaces were laid out in memory";
        EXPECT_EQ(text, c.expected);
    }
}

// A document of many pages is read only until its text reaches the cut.
TEST(AttachmentTextTest, PdfPagesAreReadOnlyUpToTheCut) {
    TempDir dir;
    const QString path = dir.file("Handbuch.pdf");
    QString page;
    for (int line = 0; line < 20; ++line)
        page += QStringLiteral("Zeile %1 der Seite mit genug Text für eine Zeile\n").arg(line, 2, 10, QLatin1Char('0'));
    const auto made = testsupport::run(QStringLiteral(MAKE_TEST_PDF),
                                       {"-platform", "offscreen", path, "--pages", "5000", page.trimmed()});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    QElapsedTimer timer;
    timer.start();
    const auto text = read(path);
    const qint64 elapsed = timer.elapsed();
    ASSERT_TRUE(text);
    EXPECT_EQ(support::graphemeCount(*text), AttachmentText::maxCharacters);
    EXPECT_TRUE(text->startsWith("Zeile 00 der Seite mit genug Text für eine Zeile\nZeile 01"))
        << text->left(200).toStdString();
    EXPECT_LT(elapsed, testsupport::wallClockBound(2000)) << "every page was read";
}

// Empty pages give no text but cost time: only so many are read, and the budget ends the rest.
TEST(AttachmentTextTest, PdfPagesAndTimeAreBounded) {
    TempDir dir;
    const QString path = dir.file("Leer.pdf");
    const auto made = testsupport::run(
        QStringLiteral(MAKE_TEST_PDF), {"-platform", "offscreen", path, "--pages",
                                        QString::number(AttachmentText::maxPdfPages), "", "Hinter der Grenze"});
    ASSERT_EQ(made.exitCode, 0) << made.err.toStdString();
    EXPECT_EQ(read(path), std::nullopt) << "the page past the bound was read";

    const QString short3 = dir.file("Drei.pdf");
    ASSERT_EQ(testsupport::run(QStringLiteral(MAKE_TEST_PDF),
                               {"-platform", "offscreen", short3, "Eins", "Zwei", "Drei"})
                  .exitCode,
              0);
    support::ManualClock clock;
    intelligence::ReadBudget budget(clock, std::chrono::milliseconds(1000));
    EXPECT_EQ(AttachmentText::read(short3, &budget), "Eins\nZwei\nDrei");
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_EQ(AttachmentText::read(short3, &budget), std::nullopt) << "a spent budget reads no further";
    intelligence::ReadBudget given(clock);
    given.cancel();
    EXPECT_EQ(AttachmentText::read(short3, &given), std::nullopt) << "a given-up reading has no text";
}

// A file made to keep its reader busy: a PDF page of countless text runs, an image of noise (whose
// layout analysis alone takes minutes before the recogniser asks whether to go on). The reading
// ends within its budget, inside the page or the image, with the pages read before; given up, it
// ends at once; and the reader's memory is bounded too.
TEST(AttachmentTextTest, AReaderEndsWithinItsBudgetInsideAPageOrAnImage) {
    TempDir dir;
    const QString pdf = dir.file("Seiten.pdf");
    const QString image = dir.file("Rauschen.png");
    testsupport::run(
        testsupport::python(),
        {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/intelligence/make_hostile.py"), "glyphs", pdf, "200000"});
    testsupport::run(
        testsupport::python(),
        {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/intelligence/make_hostile.py"), "noise", image, "3000"});
    using std::chrono::milliseconds;
    const struct {
        const char* what;
        QString path;
        milliseconds time;
        std::optional<milliseconds> cancelAfter;
        qint64 memory;
        std::optional<QString> text;
    } cases[] = {
        {"the page after the first",
         pdf,
         milliseconds(1000),
         {},
         intelligence::ReadBudget::defaultMemory,
         QStringLiteral("Vorwort\n\n[Unvollständig: Die Zeit zum Lesen war um, der Rest der Datei fehlt.]")},
        {"noise", image, milliseconds(1000), {}, intelligence::ReadBudget::defaultMemory, std::nullopt},
        {"noise, given up", image, milliseconds(30'000), milliseconds(300),
         intelligence::ReadBudget::defaultMemory, std::nullopt},
        {"noise, with little memory", image, milliseconds(30'000), {}, 64ll << 20, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
#ifdef __SANITIZE_ADDRESS__
        // The reader's memory is not bounded under the address sanitizer (see DocumentReader.cpp).
        if (c.memory != intelligence::ReadBudget::defaultMemory) continue;
#endif
        intelligence::ReadBudget budget(support::Clock::system(), c.time, c.memory);
        std::thread giveUp([&] {
            if (!c.cancelAfter) return;
            std::this_thread::sleep_for(*c.cancelAfter);
            budget.cancel();
        });
        QElapsedTimer timer;
        timer.start();
        const auto text = AttachmentText::read(c.path, &budget);
        const qint64 elapsed = timer.elapsed();
        giveUp.join();
        EXPECT_EQ(text, c.text);
        EXPECT_LT(elapsed, (c.cancelAfter ? *c.cancelAfter : std::min(c.time, milliseconds(5000))).count() +
                               testsupport::wallClockBound(1000));
    }
}

// A text file of the largest size read is decoded only as far as the cut and costs no more memory
// than the cut; the rest is still checked to be UTF-8.
TEST(AttachmentTextTest, ALargeTextFileIsReadInPieces) {
    TempDir dir;
    const QString path = dir.file("Protokoll.txt");
    QByteArray block;
    for (int line = 0; block.size() < (1 << 20); ++line)
        block += "Zeile " + QByteArray::number(line) + " des Protokolls mit Größen und Maßen\r\n";
    block.truncate(1 << 20);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (qint64 written = 0; written < AttachmentText::maxTextBytes; written += block.size())
            file.write(block);
    }
    ASSERT_EQ(QFileInfo(path).size(), AttachmentText::maxTextBytes);
    const long before = peakMiB();
    QElapsedTimer timer;
    timer.start();
    const auto text = read(path);
    const qint64 elapsed = timer.elapsed();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->size(), AttachmentText::maxCharacters);
    EXPECT_TRUE(text->startsWith(QStringLiteral("Zeile 0 des Protokolls mit Größen und Maßen\n\nZeile 1 ")));
    EXPECT_LT(elapsed, testsupport::wallClockBound(2000));
    EXPECT_LT(peakMiB() - before, 32 * testsupport::sanitizerScale) << "the whole file was held in memory";

    // One byte that is no UTF-8 near the end of what is read still refuses the file.
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.seek(AttachmentText::maxTextBytes - 10);
        file.write("\xFF");
    }
    EXPECT_EQ(read(path), std::nullopt);
}

TEST(AttachmentTextTest, InTheBackground) {
    TempDir dir;
    const QString path = write(dir, "a.txt", "Hintergrund");
    QFuture<std::optional<QString>> future = AttachmentText::readInBackground(path);
    future.waitForFinished();
    EXPECT_EQ(future.result(), "Hintergrund");
}

// Without the PDF and OCR readers' module (an installed program whose module went missing) a PDF
// has no text, as an unreadable one, and the other kinds still read; nothing crashes. Here the
// module is opened with the first PDF.
TEST(AttachmentTextTest, WithoutTheReadersModuleAPdfHasNoTextAndOtherFilesStillRead) {
    TempDir dir;
    const QString notes = write(dir, "notizen.txt", "Tagesordnung");
    if (testsupport::withoutModules()) {
        EXPECT_EQ(read(qEnvironmentVariable("VESKARA_TEST_WITHOUT_MODULES")), std::nullopt);
        EXPECT_EQ(read(notes), QStringLiteral("Tagesordnung"));
        return;
    }
    const QString path = dir.file("Bericht.pdf");
    testsupport::run(QStringLiteral(MAKE_TEST_PDF), {"-platform", "offscreen", path, QStringLiteral("Quartalsbericht")});
    EXPECT_EQ(read(path), QStringLiteral("Quartalsbericht")) << "the module opens with the first PDF";
    testsupport::runWithoutModules("AttachmentTextTest.WithoutTheReadersModuleAPdfHasNoTextAndOtherFilesStillRead", path);
}

namespace {

// The reader program this process started, once it runs; 0 while there is none.
pid_t readerChild() {
    const QByteArray self = QByteArray::number(::getpid());
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < open) continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        // The name as the kernel keeps it, cut to 15 bytes.
        if (fields.size() > 1 && fields.at(1) == self && line.mid(open + 1, close - open - 1) == "veskara-documen")
            return pid_t(entry.toInt());
    }
    return 0;
}

// The bytes a process has written so far.
qint64 bytesWritten(pid_t process) {
    QFile io(QStringLiteral("/proc/%1/io").arg(process));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar: ")) return line.mid(7).toLongLong();
    return -1;
}

} // namespace

// A reader that dies before the file's end, by a kill from elsewhere, a crash or an abort (as an
// allocation refused at its memory bound ends it), leaves no text: not the pages it wrote before as
// if they were the whole file's.
TEST(AttachmentTextTest, AReaderThatDiesLeavesNoText) {
    if (testsupport::withoutModules()) GTEST_SKIP() << "no reader program";
    TempDir dir;
    const QString pdf = dir.file("Seiten.pdf");
    testsupport::run(
        testsupport::python(),
        {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/intelligence/make_hostile.py"), "glyphs", pdf, "200000"});
    // The first page's records: a break, then "Vorwort".
    constexpr qint64 firstPage = 5 + 5 + 7;
    for (const int signal : {SIGKILL, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(signal);
        intelligence::ReadBudget budget(support::Clock::system(), std::chrono::minutes(2));
        std::optional<QString> text = QStringLiteral("not read");
        std::atomic_bool done = false;
        std::thread reading([&] {
            text = AttachmentText::read(pdf, &budget);
            done = true;
        });
        pid_t child = 0;
        // Once the first page is written the reader is busy with the second for minutes.
        const bool busy = testsupport::processEventsUntil(
            [&] {
                if (!child) child = readerChild();
                return done || (child && bytesWritten(child) >= firstPage);
            },
            60000);
        if (busy && !done) ::kill(child, signal);
        else budget.cancel();
        reading.join();
        ASSERT_TRUE(busy && child);
        EXPECT_EQ(text, std::nullopt);
    }
#ifndef __SANITIZE_ADDRESS__
    // With little memory its bound refuses an allocation inside the second page, and it aborts.
    // (The reader's memory is not bounded under the address sanitizer, see DocumentReader.cpp.)
    intelligence::ReadBudget little(support::Clock::system(), std::chrono::minutes(2), 64ll << 20);
    EXPECT_EQ(AttachmentText::read(pdf, &little), std::nullopt);
#endif
}

// A file with more pages than are read says so at its end; one of exactly as many does not.
TEST(AttachmentTextTest, APdfCutByPagesSaysSo) {
    if (testsupport::withoutModules()) GTEST_SKIP() << "no reader program";
    TempDir dir;
    const QString marker = QStringLiteral("[Unvollständig: Nur die ersten 2.000 Seiten sind gelesen.]");
    const struct {
        int pages;
        QString ending;
    } cases[] = {
        {AttachmentText::maxPdfPages, QStringLiteral("Seite\nLetzte")},
        {AttachmentText::maxPdfPages + 1, QStringLiteral("Seite\nSeite\n\n") + marker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pages);
        const QString path = dir.file(QStringLiteral("Band-%1.pdf").arg(c.pages));
        ASSERT_EQ(testsupport::run(QStringLiteral(MAKE_TEST_PDF),
                                   {"-platform", "offscreen", path, "--pages", QString::number(c.pages - 1),
                                    "Seite", "Letzte"})
                      .exitCode,
                  0);
        intelligence::ReadBudget budget(support::Clock::system(), std::chrono::minutes(2));
        const auto text = AttachmentText::read(path, &budget);
        ASSERT_TRUE(text);
        EXPECT_TRUE(text->endsWith(c.ending)) << text->right(80).toStdString();
        EXPECT_EQ(AttachmentText::isPartial(*text), c.pages > AttachmentText::maxPdfPages);
        EXPECT_LE(text->size(), AttachmentText::maxCharacters);
    }
}
