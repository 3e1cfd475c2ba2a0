/*
 * Checks the transcript metrics, from splitting text into words up to the complete report. Most
 * tests are tables of hand-computed values. Word error rate is also compared with an external
 * Python script over generated sentence pairs. Word lists from words() are the common input of the
 * error rate, occurrence and recall checks, while speaker figures work on the time spans of
 * labelled lines. The report tests come last and combine these parts, including which fields stay
 * unset when labels, terms or a reference are absent.
 */
#include "Comparison/TranscriptMetrics.h"

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <random>

using namespace comparison::TranscriptMetrics;

namespace {

// The text defaults to empty because the speaker tests depend only on labels and times.
Line line(std::optional<QString> speaker, qint64 startMs, qint64 endMs, const QString& text = {}) {
    return Line{std::move(speaker), startMs, endMs, text};
}

const QString nfdUmlaut = QStringLiteral("Mu\u0308ller"); // "Müller" with a combining diaeresis

} // namespace

TEST(TranscriptMetricsTest, WordsAreLowerCasedSplitAtNonLettersAndCanonicallyComposed) {
    struct Case {
        QString text;
        QStringList expected;
    };
    // Digits count as word characters, while an apostrophe or hyphen ends a word. The lower-cased
    // "İ" becomes an i followed by a combining dot; that pair has no composed form, so it stays
    // two code points, and the mark must not split the word.
    const std::vector<Case> cases{
        {QStringLiteral("E-Mail an Frau Özdemir!"), {"e", "mail", "an", "frau", "özdemir"}},
        {QStringLiteral("geht's – 3 Mal, 2025…"), {"geht", "s", "3", "mal", "2025"}},
        {nfdUmlaut, {QStringLiteral("müller")}}, // NFD in, NFC out
        {QStringLiteral("İstanbul"), {QStringLiteral("i\u0307stanbul")}}, // root rules, not Turkish
        {QStringLiteral("GRÜSSE👍gut\U0001F600"), {"grüsse", "gut"}},   // emoji separate
        {QStringLiteral("  \n\t "), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(words(c.text), c.expected) << c.text.toStdString();
}

// The Part's cases, computed by hand.
TEST(TranscriptMetricsTest, WordErrorRateOfHandComputedCases) {
    struct Case {
        QString reference;
        QString hypothesis;
        double expected;
    };
    // The rate is the smallest number of word edits divided by the reference length, so it can
    // exceed 1: two substitutions plus two insertions over two words give 2.0. One substitution
    // and one insertion over four words give 0.5. The reversed list costs four edits over four
    // words, since keeping any one word in place saves nothing overall.
    const std::vector<Case> cases{
        {"", "", 0.0},
        {"", "irgendetwas", 1.0},
        {"eins zwei", "drei vier fünf sechs", 2.0},       // twice the words, none in common
        {"der Hund bellt laut", "der Hund bellt", 0.25},   // one deletion
        {"der Hund bellt", "der große Hund bellt", 1.0 / 3}, // one insertion
        {"wir sehen uns morgen", "wir sehen dich morgen früh", 0.5},
        {QStringLiteral("Herr Müller"), QStringLiteral("herr ") + nfdUmlaut, 0.0},
        {"E-Mail", "e mail", 0.0},
        {"a b c d", "d c b a", 1.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(wordErrorRate(words(c.reference), words(c.hypothesis)), c.expected)
            << c.reference.toStdString() << " / " << c.hypothesis.toStdString();
}

// A generated table of German sentence pairs, scored by ours and by an independent script (its own
// Unicode handling in Python, python3-levenshtein's distance): both must agree exactly.
TEST(TranscriptMetricsTest, WordErrorRateAgreesExactlyWithTheIndependentOracle) {
    // Several entries split into more than one word, such as "E-Mail", "geht's" and "3,5", so a
    // sentence can have more words than entries drawn.
    const QStringList vocabulary{
        "Besprechung", "über", "das", "Budget", "für", "nächste", "Jahr", "Grüße", "Straße", "Müller",
        "Schäfer", "Öffnungszeiten", "E-Mail", "geht's", "wir", "müssen", "noch", "die", "Zahlen",
        "prüfen", "Frau", "Weiß", "heißt", "Äpfel", "Übergabe", "2025", "3,5", "Prozent", "Kunden",
        "Vertrag", "unterschreiben", "bis", "Freitag", "Rückmeldung", "Größe", "Maß", "okay", "ja",
        "nein", "vielleicht", "Projekt-Plan", "Qualität", "Änderung", "zwölf", "Team", "Aufgabe"};
    // A fixed seed makes the table the same on each run. The output of mt19937 is fixed by the C++
    // standard, whereas the standard distributions may differ between libraries, so taking the
    // remainder keeps the table portable.
    std::mt19937 random(20251218);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    QJsonArray pairs;
    for (int p = 0; p < 250; ++p) {
        QStringList reference;
        const int length = pick(25); // also empty references
        for (int i = 0; i < length; ++i) reference.append(vocabulary[pick(int(vocabulary.size()))]);
        QStringList hypothesis;
        for (const QString& word : reference) {
            // Of ten equally likely outcomes, three edit the list (delete, substitute, insert
            // after) and seven keep the word, two of them in another spelling. A substitution can
            // draw the same word again and then changes nothing.
            switch (pick(10)) {
            case 0: break;                                                                   // deleted
            case 1: hypothesis.append(vocabulary[pick(int(vocabulary.size()))]); break;       // substituted
            case 2: hypothesis.append(word); hypothesis.append(vocabulary[pick(int(vocabulary.size()))]); break;
            case 3: hypothesis.append(word.normalized(QString::NormalizationForm_D)); break;  // same, decomposed
            // toUpper() turns ß into SS, so "Straße" comes back from words() as "strasse" and is
            // scored as an edit. Words without ß return to their original form.
            case 4: hypothesis.append(word.toUpper()); break;                                 // same, upper case
            default: hypothesis.append(word);
            }
        }
        // Each entry contains at least one space, so neighbouring words never run together.
        const QStringList punctuation{" ", ", ", ". ", " – ", "? ", " (", ") "};
        auto sentence = [&](const QStringList& list) {
            QString text;
            for (const QString& word : list) text += word + punctuation[pick(int(punctuation.size()))];
            return text;
        };
        // Both calls draw punctuation from the shared generator. Braces guarantee left-to-right
        // evaluation, so the reference draws first on every compiler.
        pairs.append(QJsonArray{sentence(reference), sentence(hypothesis)});
    }
    const auto oracle = testsupport::run(testsupport::python(),
                                         {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/comparison/wer_oracle.py")},
                                         QJsonDocument(pairs).toJson(QJsonDocument::Compact));
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err.toStdString();
    const QJsonArray answers = QJsonDocument::fromJson(oracle.out).array();
    // Must stop the test on a mismatch, because the loop below indexes both arrays with the same
    // i.
    ASSERT_EQ(answers.size(), pairs.size());
    int nonZero = 0;
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const QStringList reference = words(pairs[i].toArray()[0].toString());
        const QStringList hypothesis = words(pairs[i].toArray()[1].toString());
        const QJsonObject answer = answers[i].toObject();
        // Comparing the word lists before the rate shows whether a disagreement comes from
        // splitting the text or from counting the edits.
        EXPECT_EQ(reference, answer["reference"].toVariant().toStringList()) << "pair " << i;
        EXPECT_EQ(hypothesis, answer["hypothesis"].toVariant().toStringList()) << "pair " << i;
        const double ours = wordErrorRate(reference, hypothesis);
        // Compared without tolerance: both sides should divide the same two integers, so the
        // doubles must be identical.
        EXPECT_EQ(ours, answer["wer"].toDouble()) << "pair " << i;
        if (ours > 0) ++nonZero;
    }
    EXPECT_GT(nonZero, 150); // the table exercises real edits, not only equal pairs
}

TEST(TranscriptMetricsTest, OccurrencesCountContiguousAndOverlappingPlaces) {
    const QStringList list = words("ja ja ja das Budget Review und das Budget");
    struct Case {
        QString item;
        qint64 expected;
    };
    // An item is split by words() and matched as a run of neighbouring words, and each start
    // position counts. "ja ja" therefore matches at positions 0 and 1 of the three leading words.
    // An item with no words, or with more words than the list, must give 0 and not match
    // everywhere or read past the end.
    const std::vector<Case> cases{
        {"ja ja", 2},          // overlapping
        {"Budget", 2},         // also inside the longer term
        {"Budget Review", 1},  // contiguous only
        {"Review Budget", 0},
        {"das-Budget", 2},     // normalised like the text
        {"…", 0},              // no words
        {"ja ja ja das Budget Review und das Budget noch", 0}, // longer than the list
    };
    for (const auto& c : cases) EXPECT_EQ(occurrences(c.item, list), c.expected) << c.item.toStdString();
    EXPECT_EQ(hits({"Budget", "Budget", "ja"}, list), 2 + 2 + 3); // a term listed twice counts twice
}

TEST(TranscriptMetricsTest, RecallCountsAtMostTheReferencesOccurrences) {
    // The expected total comes from the reference: Anna twice and Bernd once. "Berndt" is a
    // different word and does not count as Bernd, so the last check gets 2 of 3.
    const QStringList reference = words("Anna trifft Bernd und Anna");
    const QStringList hypothesis = words("Anna Anna Anna trifft Berndt");
    // With no terms, or none of them in the reference, there is nothing to divide by, so the
    // result is unset instead of 0 or 1.
    EXPECT_EQ(recall({}, hypothesis, reference), std::nullopt);
    EXPECT_EQ(recall({"Carla"}, hypothesis, reference), std::nullopt); // nothing expected
    EXPECT_EQ(recall({"Anna"}, hypothesis, reference), 1.0);          // 3 heard, 2 expected: 2 of 2
    EXPECT_EQ(recall({"Anna", "Bernd"}, hypothesis, reference), 2.0 / 3);
}

TEST(TranscriptMetricsTest, MainSpeakersHoldAtLeastFivePercent) {
    EXPECT_EQ(mainSpeakers({line("A", 0, 96), line("B", 96, 100)}), 1);
    // The limit is inclusive: 5 of 100 is enough, while 4 of 100 above is not.
    EXPECT_EQ(mainSpeakers({line("A", 0, 95), line("B", 95, 100)}), 2);
    // Unlabelled time must stay out of the total. If the 9999 ms were included, A would hold 100
    // of 10'099, less than 5 %, and the count would drop to 0.
    EXPECT_EQ(mainSpeakers({line("A", 0, 50), line("A", 50, 100), line(std::nullopt, 0, 9999),
                            line("B", 500, 400)}), // backwards: no time, and 0 of 100 is below 5 %
              1);
    EXPECT_EQ(mainSpeakers({line("A", 10, 10)}), 0); // no time at all: the denominator is 1
}

TEST(TranscriptMetricsTest, AgreementFromLabelledOverlaps) {
    // One label over two people (60 s and 40 s), each person under that label only.
    const std::vector<Line> reference{line("Anna", 0, 60'000), line("Bernd", 60'000, 100'000)};
    const std::vector<Line> oneLabel{line("S1", 0, 100'000)};
    // The first value goes by hypothesis label: the best match of S1 is Anna with 60 of 100 s,
    // hence 0.6. The second goes by reference speaker: Anna's 60 s and Bernd's 40 s both lie
    // wholly under S1, hence 1.0. Splitting one person over two labels swaps the two values.
    EXPECT_EQ(agreementOf(reference, oneLabel), (Agreement{0.6, 1.0}));
    // The reverse: one person split over two labels.
    EXPECT_EQ(agreementOf({line("Anna", 0, 100'000)}, {line("S1", 0, 60'000), line("S2", 60'000, 100'000)}),
              (Agreement{1.0, 0.6}));
    EXPECT_EQ(agreementOf({line(std::nullopt, 0, 100)}, oneLabel), std::nullopt); // no reference label
    EXPECT_EQ(agreementOf(reference, {line("S1", 200'000, 300'000)}), std::nullopt); // no overlap
    EXPECT_EQ(agreementOf(reference, {line("S1", 50'000, 10'000)}), std::nullopt);   // ends before it starts
}

TEST(TranscriptMetricsTest, EnglishShareCountsWordsOfEnglishLinesOfThreeWordsOrMore) {
    const Line english = line(std::nullopt, 0, 1, "We should review the quarterly budget before the meeting next week.");
    const Line german = line(std::nullopt, 0, 1, "Wir sollten das Budget vor der Besprechung nächste Woche prüfen.");
    const Line shortEnglish = line(std::nullopt, 0, 1, "Yes, okay");
    const double englishWords = double(words(english.text).size());
    const double germanWords = double(words(german.text).size());
    // The English line has 11 words and the German one 10, so the share is 11/21. The two-word
    // line is in neither count; including it in both would give 13/23.
    EXPECT_DOUBLE_EQ(englishShare({english, german, shortEnglish}), englishWords / (englishWords + germanWords));
    EXPECT_EQ(englishShare({german}), 0.0);
    EXPECT_EQ(englishShare({english}), 1.0);
    // Without a line long enough to judge, the share is 0 and not a division by zero.
    EXPECT_EQ(englishShare({shortEnglish, line(std::nullopt, 0, 1, "thank you")}), 0.0);
    EXPECT_EQ(englishShare({}), 0.0);
}

TEST(TranscriptMetricsTest, EmptyTranscriptsGiveTheEmptyReport) {
    // The typed empty vector means that a reference exists but has no lines. Two empty texts have
    // an error rate of 0, so the deviation is set; with no reference at all it would stay unset.
    const Report empty = report({}, std::vector<Line>{}, {}, {});
    Report expected;
    expected.deviation = 0.0;
    EXPECT_EQ(empty, expected);
}

TEST(TranscriptMetricsTest, ReportOfALabelledHypothesisAgainstAReference) {
    // The reference has nine words: seven from Anna and two from Bernd.
    const std::vector<Line> reference{line("Anna", 0, 60'000, "Hallo Bernd, das Budget Review ist fertig."),
                                      line("Bernd", 60'000, 100'000, "Danke Anna.")};
    // The unlabelled line covers 10 s of Anna's time. Its words still count, but its time drops
    // out of the speaker agreement, which leaves 50 s of Anna and 40 s of Bernd under S1.
    const std::vector<Line> hypothesis{line("S1", 0, 50'000, "Hallo Bernd das Budget Review"),
                                       line(std::nullopt, 50'000, 60'000, "ist fertig"),
                                       line("S1", 60'000, 100'000, "Danke Anna Anna Anna")};
    // Repeated terms are counted again, while an exactly repeated name is counted once. Names
    // differing only in case remain separate entries, although both match the same word.
    const Report result = report(hypothesis, reference, {"Budget Review", "Budget", "Budget"},
                                 {"Anna", "Anna", "Bo", "bernd", "Bernd"});
    Report expected;
    expected.words = 11;
    expected.deviation = 2.0 / 9;             // two insertions over nine reference words
    expected.speakers = 1;
    expected.mainSpeakers = 1;
    expected.speakerChanges = 2;              // S1, unlabelled, S1
    expected.speakerPurity = 50'000.0 / 90'000; // S1's largest cell of 90 s labelled overlap
    expected.speakerCoverage = 1.0;
    expected.termHits = 1 + 1 + 1;            // the pair once, "Budget" listed twice
    expected.termRecall = 1.0;
    // "Anna" once (listed twice), "Bo" too short, "bernd" and "Bernd" both kept.
    expected.nameHits = 3 + 1 + 1;
    expected.nameRecall = 1.0;
    expected.extraNames = 2;                  // "Anna" three times against once
    // Copied from the result so that the whole-report comparison below cannot fail on this field.
    expected.englishShare = result.englishShare; // measured in its own test
    EXPECT_EQ(result, expected);

    // With no labels in the hypothesis the speaker fields are unset, which is distinct from a
    // count of 0. The empty term list leaves the term recall unset in the same way.
    const Report unlabelled = report({line(std::nullopt, 0, 100, "Anna Anna")}, reference, {}, {"Anna"});
    EXPECT_EQ(unlabelled.speakers, std::nullopt);
    EXPECT_EQ(unlabelled.speakerPurity, std::nullopt);
    EXPECT_EQ(unlabelled.termRecall, std::nullopt);

    // Figures that need only the hypothesis, such as hits and speaker changes, are still filled.
    // Extra names are 0 despite three hits, because there is no reference count to exceed.
    const Report noReference = report(hypothesis, std::nullopt, {"Budget"}, {"Anna"});
    EXPECT_EQ(noReference.deviation, std::nullopt);
    EXPECT_EQ(noReference.nameHits, 3);
    EXPECT_EQ(noReference.nameRecall, std::nullopt);
    EXPECT_EQ(noReference.extraNames, 0);
    EXPECT_EQ(noReference.speakerChanges, 2);
    EXPECT_EQ(noReference.speakerPurity, std::nullopt);
}
