/*
 * Checks the quick dictionary sheet, the scope picker and the word correction against a
 * DictionaryLibrary fixture. A draft with a wrong spelling and a transcript line goes into the
 * library, the sheet takes it over on open(), chips and fields change it, and save() answers later
 * through the saved or errorChanged signal. The tests then read the stored terms and lines back
 * from the fixture, so the event loop has to run between save() and those reads. The word
 * correction feeds the same draft from a text selection.
 */
#include "App/Sources/Dictionary/WordCorrection.h"
#include "App/Sources/DictionaryViews/DictionaryScopePicker.h"
#include "App/Sources/DictionaryViews/QuickDictionarySheet.h"
#include "DictionaryLibrary.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using app::QuickDictionarySheet;
using testviews::DictionaryLibrary;

// The chips shown highlighted.
QStringList chosenWords(const QuickDictionarySheet& sheet) {
    QStringList chosen;
    // Walks the words of the line, so the result has line order whatever order chosenWords() uses,
    // and a chosen word that is not on the line drops out.
    for (const QString& word : sheet.words())
        if (sheet.chosenWords().contains(word)) chosen.append(word);
    return chosen;
}

// A hyphen or slash splits a word, but a dot inside one stays: "z.B." loses only its last dot and
// gives "z.B". Pieces of a single character are dropped, and repeats are compared without regard
// to case, so "Helm helm HELM Helm." leaves the first "Helm" alone.
TEST(QuickDictionaryWords, SplitTrimKeepLongOnesAndFirstSpellingOfEach) {
    const struct {
        QString line;
        QStringList words;
    } cases[] = {
        {"Kuber-Netis/Cluster läuft.", {"Kuber", "Netis", "Cluster", "läuft"}},
        {"Wir nutzen z.B. Kubernetes, oder?", {"Wir", "nutzen", "z.B", "Kubernetes", "oder"}},
        {"a b Ok x", {"Ok"}},
        {"Helm helm HELM Helm.", {"Helm"}},
        {"„Zitat“ (Klammer)\tund\nmehr", {"Zitat", "Klammer", "und", "mehr"}},
        {"", {}},
        {"– … -- //", {}},
        {"é\u0301 Ca\u0308", {"Ca\u0308"}}, // one letter with its accent is one character
        // Unicode white space splits as a plain space does.
        {"Euro\u202Fgut 10\u00A0Stück\u2003mehr\u3000da", {"Euro", "gut", "10", "Stück", "mehr", "da"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuickDictionarySheet::wordsOf(c.line), c.words) << c.line.toStdString();
}

class QuickDictionarySheetTest : public ::testing::Test {
protected:
    // Declared before the sheet and so destroyed after it: the sheet holds plain pointers to the
    // library and the mirror of this fixture.
    DictionaryLibrary fixture;
    QuickDictionarySheet sheet;
    void SetUp() override {
        sheet.setLibrary(fixture.library.get());
        sheet.setMirror(fixture.views.mirror.get());
    }
    void openWith(const QString& wrong, const QString& line) {
        // The draft must be in place first, because open() takes the wrong spelling and the line
        // from it.
        fixture.setDraft(wrong, line);
        sheet.open();
    }
    // "Sichern" and its outcome: true when stored, false when the sheet shows an error.
    bool saveAndWait() {
        // Both spies exist before save() is called, so an outcome signalled early is still
        // counted.
        QSignalSpy saved(&sheet, &QuickDictionarySheet::saved);
        QSignalSpy failed(&sheet, &QuickDictionarySheet::errorChanged);
        // A refused save starts nothing and sends no outcome, so waiting would only run into the
        // timeout.
        if (!sheet.save()) return false;
        EXPECT_TRUE(sheet.saving());
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return !saved.isEmpty() || !failed.isEmpty(); }, 30'000));
        EXPECT_FALSE(sheet.saving());
        // After a timeout this is false as well, and the failed expectation above tells it apart
        // from an error shown by the sheet.
        return saved.count() == 1;
    }
};

// Each click appends its word after a space, and the first one moves the focus on to the
// correction. A word that is already highlighted is appended again, which is how "kuber Netis"
// becomes "kuber Netis kuber".
TEST_F(QuickDictionarySheetTest, ChipsBuildTheWrongSpellingInClickOrderAndNeverRemoveAWord) {
    openWith({}, QStringLiteral("Die kuber Netis läuft"));
    EXPECT_EQ(sheet.focusField(), QString()) << "the user is expected to click a word";
    sheet.chooseWord(QStringLiteral("kuber"));
    EXPECT_EQ(sheet.wrong(), QStringLiteral("kuber"));
    EXPECT_EQ(sheet.focusField(), QStringLiteral("right"));
    sheet.chooseWord(QStringLiteral("Netis"));
    EXPECT_EQ(sheet.wrong(), QStringLiteral("kuber Netis"));
    EXPECT_EQ(chosenWords(sheet), (QStringList{"kuber", "Netis"}));
    sheet.chooseWord(QStringLiteral("kuber"));
    EXPECT_EQ(sheet.wrong(), QStringLiteral("kuber Netis kuber"));

    // Highlighting compares exactly: another case is another word.
    sheet.setWrong(QStringLiteral("Kuber"));
    EXPECT_EQ(chosenWords(sheet), QStringList());
    // A chip equal to the whole wrong spelling replaces nothing and adds nothing.
    sheet.setWrong(QStringLiteral("Die"));
    sheet.chooseWord(QStringLiteral("Die"));
    EXPECT_EQ(sheet.wrong(), QStringLiteral("Die"));
}

// The project of the meeting in front wins over its area, and a meeting with neither gives the
// empty scope. The focus goes to "right" once a wrong spelling is there, stays empty while the
// line offers words to click, and goes to "wrong" when there is neither. The last row has both a
// spelling and a line: the spelling decides.
TEST_F(QuickDictionarySheetTest, OpeningTakesTheDraftTheScopeOfTheMeetingInFrontAndTheFocus) {
    const QString area = fixture.addArea(QStringLiteral("Arbeit"));
    const QString project = fixture.addProject(QStringLiteral("Messe"), area);
    const QString inProject = fixture.addMeeting(QStringLiteral("Planung"), area, project);
    const QString inArea = fixture.addMeeting(QStringLiteral("Rückblick"), area);
    const QString nowhere = fixture.addMeeting(QStringLiteral("Lose"));
    const struct {
        QString shown, wrong, line, scope, focus;
    } cases[] = {
        {inProject, "Kuber Netis", "", project, "right"},
        {inArea, "", "Kuber Netis läuft", area, ""},
        {nowhere, "", "", "", "wrong"},
        {"", "", "x", "", "wrong"}, // a line without words counts as none
        {"", "Helm", "Helm läuft", "", "right"},
    };
    for (const auto& c : cases) {
        fixture.show(c.shown);
        sheet.setScopeId(area); // what an earlier showing left must not matter
        openWith(c.wrong, c.line);
        EXPECT_EQ(sheet.wrong(), c.wrong);
        EXPECT_EQ(sheet.scopeId(), c.scope) << c.shown.toStdString();
        EXPECT_EQ(sheet.focusField(), c.focus) << c.wrong.toStdString() << " / " << c.line.toStdString();
        EXPECT_EQ(sheet.draftId(), fixture.draftId());
    }
}

TEST_F(QuickDictionarySheetTest, SichernStoresThePairInItsScopeAndCorrectsStoredLines) {
    const QString area = fixture.addArea(QStringLiteral("Arbeit"));
    const QString project = fixture.addProject(QStringLiteral("Messe"), area);
    const QString inProject = fixture.addMeeting(QStringLiteral("Planung"), area, project);
    const QString elsewhere = fixture.addMeeting(QStringLiteral("Privat"));
    // The same text in both meetings leaves the scope as the only reason for a different result.
    fixture.addLine(inProject, QStringLiteral("der kuber netis läuft"));
    fixture.addLine(elsewhere, QStringLiteral("der kuber netis läuft"));
    fixture.show(inProject);
    openWith({}, QStringLiteral("der kuber netis läuft"));
    sheet.chooseWord(QStringLiteral("kuber"));
    sheet.chooseWord(QStringLiteral("netis"));
    sheet.setRight(QStringLiteral(" Kubernetes "));

    ASSERT_TRUE(saveAndWait());
    EXPECT_EQ(sheet.error(), QString());
    // A stored term reads as term, JSON list of wrong spellings and scope, with bars between. The
    // scope is stored without the dashes of the id, which are removed from a copy here. The spaces
    // typed around the correction are gone.
    EXPECT_EQ(fixture.storedTerms(), QStringLiteral("Kubernetes|[\"kuber netis\"]|") + QString(project).remove(u'-'));
    // Read directly after the saved signal, so the signal may come only once the stored lines are
    // corrected too.
    EXPECT_EQ(fixture.storedLines(inProject), QStringLiteral("der Kubernetes läuft"));
    EXPECT_EQ(fixture.storedLines(elsewhere), QStringLiteral("der kuber netis läuft")) << "outside the scope";
}

TEST_F(QuickDictionarySheetTest, WithoutAWrongSpellingOnlyTheTermIsStored) {
    openWith({}, {});
    sheet.setRight(QStringLiteral("Breyanzi"));
    ASSERT_TRUE(saveAndWait());
    // An empty list stands for no wrong spelling, and nothing after the last bar for no scope, as
    // no meeting is in front.
    EXPECT_EQ(fixture.storedTerms(), QStringLiteral("Breyanzi|[]|"));
}

TEST_F(QuickDictionarySheetTest, AFailedSaveShowsItsMessageAndKeepsEveryInput) {
    const QString area = fixture.addArea(QStringLiteral("Arbeit"));
    fixture.show(fixture.addMeeting(QStringLiteral("Planung"), area));
    openWith(QStringLiteral("Brianzi"), {});
    sheet.setRight(QStringLiteral("Breyanzi"));
    fixture.refuseTerms();
    // Created after opening, so only signals of the two saves below are counted.
    QSignalSpy errors(&sheet, &QuickDictionarySheet::errorChanged);

    EXPECT_FALSE(saveAndWait());
    EXPECT_FALSE(sheet.error().isEmpty());
    // One failure sends exactly one signal. An extra one at the start of a save, for instance for
    // clearing the old message, would also end the wait in saveAndWait() too early.
    EXPECT_EQ(errors.count(), 1);
    EXPECT_EQ(sheet.wrong(), QStringLiteral("Brianzi"));
    EXPECT_EQ(sheet.right(), QStringLiteral("Breyanzi"));
    EXPECT_EQ(sheet.scopeId(), area);
    EXPECT_EQ(fixture.storedTerms(), QString());
    EXPECT_FALSE(saveAndWait());
    EXPECT_EQ(errors.count(), 2) << "a later failure replaces the message";
}

// Correcting a large library takes a while; the window must keep drawing and answering meanwhile.
TEST_F(QuickDictionarySheetTest, TheWindowKeepsGoingWhileALargeLibraryIsCorrected) {
    const QString meeting = fixture.addMeeting(QStringLiteral("Messe"));
    // The four texts share the 60,000 lines equally, which gives the 15,000 corrected lines
    // expected at the end.
    fixture.addLines(meeting, 60'000,
                     {QStringLiteral("Äh, der kuber netis läuft wieder"), QStringLiteral("Wir reden über das Angebot"),
                      QStringLiteral("Kubernetes, hm, ist schon da"), QStringLiteral("Noch eine ganz andere Zeile")});
    fixture.show(meeting);
    openWith(QStringLiteral("kuber netis"), {});
    sheet.setRight(QStringLiteral("Kubernetes"));

    QElapsedTimer clock;
    QList<qint64> ticks;
    QTimer timer;
    timer.setInterval(10);
    // Ticks come only from the event loop, which does not run before wait(), so the clock is
    // already started when the first one reads it.
    QObject::connect(&timer, &QTimer::timeout, [&] { ticks.append(clock.elapsed()); });
    QSignalSpy saved(&sheet, &QuickDictionarySheet::saved);
    timer.start();
    clock.start();
    ASSERT_TRUE(sheet.save());
    const qint64 started = clock.elapsed();
    EXPECT_FALSE(sheet.save()) << "one save at a time";
    // wait() counts only signals that arrive while it runs, so a save finishing inside save()
    // itself would time out here.
    ASSERT_TRUE(saved.wait(120'000));
    const qint64 finished = clock.elapsed();
    timer.stop();

    EXPECT_LT(started, 50) << "save() only starts the work";
    // Counting from the return of save() includes the wait for the first tick. With a start at 5
    // and ticks at 15, 25 and 400 ms, the gaps are 10, 10 and 375, and 375 is the longest.
    qint64 last = started;
    qint64 longestGap = 0;
    int during = 0;
    for (const qint64 tick : ticks) {
        if (tick > finished) break;
        longestGap = std::max(longestGap, tick - last);
        last = tick;
        ++during;
    }
    // Without this the gap check could pass for nothing: with no tick at all, longestGap stays 0.
    EXPECT_GE(during, 3) << "the save took " << finished - started << " ms";
    EXPECT_LT(longestGap, 500) << "the event loop stood still";
    // LIKE ignores the case of ASCII letters in SQLite by default, so "Kuber Netis" would be found
    // too.
    EXPECT_EQ(fixture.sqlite(QStringLiteral("SELECT count(*) FROM segment WHERE text LIKE '%kuber netis%'")).trimmed(),
              QStringLiteral("0"));
    EXPECT_EQ(fixture.sqlite(QStringLiteral("SELECT count(*) FROM segment WHERE text = 'Der Kubernetes läuft wieder'"))
                  .trimmed(),
              QStringLiteral("15000"));
}

// The wrong spelling stays empty throughout, so the correction alone decides whether saving is
// possible.
TEST_F(QuickDictionarySheetTest, SichernNeedsACorrectionBeyondSpacesAndTabs) {
    const struct {
        QString right;
        bool canSave;
    } cases[] = {{"", false}, {" \t  ", false}, {" K8s ", true}};
    for (const auto& c : cases) {
        sheet.setRight(c.right);
        EXPECT_EQ(sheet.canSave(), c.canSave) << c.right.toStdString();
    }
}

TEST(DictionaryScopePickerTest, AllMeetingsThenEachAreaWithItsProjectsFollowingTheStructure) {
    DictionaryLibrary fixture;
    const QString work = fixture.addArea(QStringLiteral("Arbeit"));
    const QString fair = fixture.addProject(QStringLiteral("Messe"), work);
    const QString home = fixture.addArea(QStringLiteral("Privat"));
    app::DictionaryScopePicker picker;
    picker.setLibrary(fixture.library.get());

    using Row = app::DictionaryScopePicker::Row;
    EXPECT_EQ(picker.rows(), (QList<Row>{{"Alle Meetings", "", false},
                                         {"Arbeit", work, true},
                                         {"Arbeit \u203A Messe", fair, false},
                                         {"Privat", home, true}}));
    // The empty id finds the "Alle Meetings" row, in line with the empty scope of a sheet opened
    // without a meeting.
    EXPECT_EQ(picker.indexOf(QString()), 0);
    EXPECT_EQ(picker.indexOf(fair), 2);

    // The label of a project row contains the name of its area, so renaming the area has to
    // refresh the rows below it as well.
    fixture.renameArea(work, QStringLiteral("Büro"));
    EXPECT_EQ(picker.labelAt(2), QStringLiteral("Büro \u203A Messe")) << "renamed while open";
    const QString garden = fixture.addProject(QStringLiteral("Garten"), home);
    EXPECT_EQ(picker.labelAt(picker.indexOf(garden)), QStringLiteral("Privat \u203A Garten"));
}

// Only the ends are trimmed: the dot inside "z.B." and the space inside "Kuber Netis" stay. Text
// made of nothing but punctuation becomes empty.
TEST(WordCorrectionTest, TrimsSpacesLineBreaksAndPunctuationAtBothEnds) {
    const struct {
        QString text, wrong;
    } cases[] = {
        {"  Kuber,", "Kuber"},
        {"\n„Kuber Netis“.\t", "Kuber Netis"},
        {"z.B.", "z.B"},
        {"C++", "C++"}, // plus signs are symbols, not punctuation
        {" ... ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::WordCorrection::trimmed(c.text), c.wrong) << c.text.toStdString();
}

TEST(WordCorrectionTest, EachRequestIsAFreshDraftOfTheSelectionAndNothingWithoutAModel) {
    auto& correction = app::WordCorrection::shared();
    QString selection = QStringLiteral(" Brianzi, ");
    // The source reads the local variable by reference, so clearing it later changes what the next
    // request sees.
    correction.setSelectionSource([&selection] { return selection; });
    correction.install(nullptr);
    correction.correct(); // no model: no effect, no crash

    DictionaryLibrary fixture;
    correction.install(fixture.library.get());
    correction.correct();
    ASSERT_TRUE(fixture.library->dictionaryDraft());
    // A copy, because the next request replaces the draft in the library.
    const auto first = *fixture.library->dictionaryDraft();
    EXPECT_EQ(first.wrong, QStringLiteral("Brianzi"));
    EXPECT_EQ(first.line, QString());
    selection.clear();
    correction.correct();
    const auto second = *fixture.library->dictionaryDraft();
    EXPECT_NE(second.id, first.id);
    EXPECT_EQ(second.wrong, QString()) << "nothing selected opens the sheet empty";

    // The sheet of the first draft going away leaves the newer draft in place.
    fixture.library->dismissDictionaryDraft(first.id.toString(QUuid::WithoutBraces));
    EXPECT_EQ(fixture.library->dictionaryDraft(), second);
    fixture.library->dismissDictionaryDraft(second.id.toString(QUuid::WithoutBraces));
    EXPECT_FALSE(fixture.library->dictionaryDraft());
    // The shared object must let go of the local selection and library before both are destroyed
    // at the end of the test.
    correction.setSelectionSource({});
    correction.install(nullptr);
}

} // namespace
