#include "MeetingFixtures.h"
#include "Storage/Database/FillerFilter.h"
#include "Support/Regex.h"

#include <QProcess>
#include <random>

namespace {

using storage::FillerFilter;

class FillerStoreTest : public fixtures::MeetingLibraryTest {
protected:
    void SetUp() override {
        MeetingLibraryTest::SetUp();
        FillerFilter::setCustomWords({});
        script(R"(
UPDATE meeting SET deletedAt = '2025-03-06 09:00:00.000' WHERE id = #101;
INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) VALUES
    (#400, #100, 'mic', 0, 900, 'Äh, wir fangen an.', 'live'),
    (#401, #100, 'mic', 1000, 1900, 'Schon  sauber', 'live'),
    (#402, #101, 'system', 0, 900, 'Das ist, sozusagen, gut', 'batch');
)");
    }
    void TearDown() override { FillerFilter::setCustomWords({}); }

    // The segment texts as the sqlite3 program reads them from the committed file.
    QString dump() {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {dir.file(QStringLiteral("veskara.sqlite")),
                      QStringLiteral("SELECT hex(id), text FROM segment ORDER BY startMs, trackKind")});
        sqlite.waitForFinished();
        return QString::fromUtf8(sqlite.readAllStandardOutput());
    }
};

TEST_F(FillerStoreTest, RefilterWritesOnlyChangedSegmentsInEveryMeeting) {
    script(R"(
CREATE TABLE writes (id BLOB);
CREATE TRIGGER countWrites AFTER UPDATE OF text ON segment BEGIN INSERT INTO writes VALUES (new.id); END;
)");
    FillerFilter::setCustomWords({QStringLiteral("sozusagen")});
    database->refilterTranscripts();
    EXPECT_EQ(value("SELECT text FROM segment WHERE id = #400"), QStringLiteral("Wir fangen an."));
    EXPECT_EQ(value("SELECT text FROM segment WHERE id = #401"), QStringLiteral("Schon  sauber"));
    // A meeting in the trash is re-filtered too.
    EXPECT_EQ(value("SELECT text FROM segment WHERE id = #402"), QStringLiteral("Das ist gut"));
    EXPECT_EQ(rows("SELECT count(*) FROM writes"), 2);
    EXPECT_TRUE(dump().contains(QStringLiteral("|Wir fangen an.")));

    // An already filtered library is left untouched.
    database->refilterTranscripts();
    EXPECT_EQ(rows("SELECT count(*) FROM writes"), 2);
}

TEST_F(FillerStoreTest, AllSegmentTextsIncludeTheTrash) {
    QStringList texts = database->allSegmentTexts();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"Das ist, sozusagen, gut", "Schon  sauber", "Äh, wir fangen an."}));
}

// The scan without the regular expression finds what the expression finds (ICU runs it here),
// on the edge cases and on random texts of letters, marks and white space of every kind.
TEST(FillerCandidates, StandaloneWordsAreThoseOfTheRegularExpression) {
    const auto expression =
        *support::Regex::make(QStringLiteral(R"((?:(?<=^)|(?<=[,.?!…]\s))(\p{L}{2,9})(?=\s*,))"));
    const auto expected = [&](const QString& text) {
        QStringList words;
        for (const auto& match : expression.allMatches(text))
            words << match.captured(1);
        return words;
    };
    QStringList texts{
        "Sozusagen, das", "x, Halt, so. Quasi , ja! Ähm,", "Zehnbuchst, x", "Neunbuchs,", "A, b", "…, ab,",
        "Na…\u00A0so, ja", "ok.\tgut ,", "ok.\vgut,", "ok.\u0085gut,", "ok.\u2028gut,", "ok.  gut,", "ok.\ngut\n,",
        QString::fromUcs4(U"\U0001D538\U0001D539, x"), QString::fromUcs4(U"a. \U0001D538b,"),
        QString("ab") + QChar(0xD800) + ",", QString(QChar(0xDC00)) + "ab,", "", ",", "ab", "de-DE, x", "1a, x",
    };
    const std::u32string alphabet = U"abZÄé,.?!… \t\n\f\r\u00A0\u2028\u0085\v1-\U0001D538";
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::u32string text;
        const int length = int(random() % 24);
        for (int k = 0; k < length; ++k)
            text += alphabet[random() % alphabet.size()];
        texts << QString::fromStdU32String(text);
    }
    for (const QString& text : texts)
        ASSERT_EQ(FillerFilter::standaloneWords(text), expected(text)) << text.toStdString();
}

TEST(FillerCandidates, ProposesRepeatedLeadingWordsOnly) {
    FillerFilter::setCustomWords({QStringLiteral("Quatsch")});
    const QStringList texts{
        "Sozusagen, das geht.", "Sozusagen, wir sind da.", "Gut. Sozusagen, fertig.",
        // Meaningful words, sounds, one letter, ten letters, the user's own word: never proposed.
        "Genau, so.", "Genau, so.", "Genau, so.", "Also, ja.", "Also, ja.", "Also, ja.",
        "Ähm, ja.", "Ähm, ja.", "Ähm, ja.", "A, b.", "A, b.", "A, b.",
        "Zehnbuchst, x.", "Zehnbuchst, x.", "Zehnbuchst, x.", "Quatsch, x.", "Quatsch, x.", "Quatsch, x.",
        // In mid-sentence a word before a comma does not count.
        "Dann sagte er, ich komme", "Dann sagte er, ich komme", "Dann sagte er, ich komme",
        "Neunbuchs, a", "Neunbuchs, a", "Neunbuchs, a", "Neunbuchs, a",
    };
    using C = FillerFilter::Candidate;
    EXPECT_EQ(FillerFilter::candidates(texts, 3, 12),
              (QList<C>{{"neunbuchs", 4}, {"sozusagen", 3}}));
    EXPECT_EQ(FillerFilter::candidates(texts, 4, 12), (QList<C>{{"neunbuchs", 4}}));
    EXPECT_EQ(FillerFilter::candidates(texts, 3, 1), (QList<C>{{"neunbuchs", 4}}));
    EXPECT_TRUE(FillerFilter::candidates(texts, 3, 0).isEmpty());
    EXPECT_EQ(FillerFilter::sounds().value("de"), (QStringList{"äh", "ähm", "öh", "öhm", "hm", "mhm"}));
    FillerFilter::setCustomWords({});
}

} // namespace
