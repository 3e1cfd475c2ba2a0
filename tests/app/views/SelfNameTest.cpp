/*
 * Checks how the user's own name is split into two fields, joined again and stored, in the
 * settings and during onboarding. `split` and `join` are tested on their own first. The settings
 * tests then run a `SelfNameState` over an in-memory database: `load()` fills the fields, and from
 * then on a change to either field saves the joined name. The onboarding tests submit one whole
 * name, which either keeps the step with a message or stores the contact and makes the model
 * ready.
 */
#include "App/Sources/Startup/AppModel.h"
#include "App/Sources/Startup/SelfName.h"
#include "App/Sources/Onboarding/OnboardingNameStep.h"
#include "App/Sources/Settings/SelfNameState.h"
#include "Sql/Connection.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/TextBounds.h"

#include <gtest/gtest.h>

namespace {

using app::SelfName::join;
using app::SelfName::split;

TEST(SelfNameTest, SplitAtBlanksAndJoinTrimmed) {
    struct Case {
        QString name;
        QString first;
        QString last;
    };
    // The first run of blanks separates the pieces and the rest goes to the last name whole: "Ada
    // Augusta Lovelace" gives "Ada" and "Augusta Lovelace". Leading and trailing blanks produce no
    // empty piece.
    const Case cases[] = {
        {"Ada Augusta Lovelace", "Ada", "Augusta Lovelace"},
        {" Ada ", "Ada", ""},
        {"Ada  Lovelace", "Ada", "Lovelace"},
        {"", "", ""},
        {"   ", "", ""},
        // Only U+0020 splits: a no-break space or a tab stays inside the piece.
        {"Ada\u00a0Lovelace", "Ada\u00a0Lovelace", ""},
        {"Ada\tLovelace x", "Ada\tLovelace", "x"},
    };
    for (const Case& c : cases) {
        const auto [first, last] = split(c.name);
        EXPECT_EQ(first, c.first) << c.name.toStdString();
        EXPECT_EQ(last, c.last) << c.name.toStdString();
    }
    // The separating blank appears only between two non-empty pieces, so two blank fields join to
    // an empty string. Trimming goes beyond U+0020 and also takes the tab and the em space.
    EXPECT_EQ(join("Ada", "Lovelace"), "Ada Lovelace");
    EXPECT_EQ(join(" Ada\t", ""), "Ada");
    EXPECT_EQ(join("", "\u2003Lovelace "), "Lovelace");
    EXPECT_EQ(join(" ", " "), "");
    // Line breaks are no horizontal white space.
    EXPECT_EQ(join("Ada\n", ""), "Ada\n");
}

class SelfNameStateTest : public ::testing::Test {
protected:
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    app::AppModel model{database, "mem"};
    app::SelfNameState state;

    void SetUp() override {
        model.acknowledgeConsent();
        state.setModel(&model);
    }
    // Reads the database rather than the state, so a test sees what was really saved. "(none)"
    // keeps a missing contact apart from one with an empty name.
    QString stored() { return database->selfContact() ? database->selfContact()->name : QString("(none)"); }
};

TEST_F(SelfNameStateTest, FillsFromTheSelfContactAndSavesEveryChange) {
    database->saveSelfContact("Ada  Lovelace");
    state.setFirst("Grace"); // before the fields are filled: not saved
    EXPECT_EQ(stored(), "Ada  Lovelace");
    // Filling splits the stored name and saves it joined again, which is why the double blank is
    // gone afterwards without any edit.
    state.load();
    EXPECT_EQ(state.first(), "Ada");
    EXPECT_EQ(state.last(), "Lovelace");
    EXPECT_EQ(stored(), "Ada Lovelace") << "filling rewrites the stray blanks";

    state.setLast("Byron King");
    EXPECT_EQ(stored(), "Ada Byron King");
    // A blank first name counts as absent: the last name is stored alone, without a leading blank.
    state.setFirst("  ");
    EXPECT_EQ(stored(), "Byron King");
    // Emptying both fields never empties the stored name.
    state.setLast(" ");
    EXPECT_EQ(stored(), "Byron King");
    EXPECT_EQ(model.selfName(), "Byron King");
}

TEST_F(SelfNameStateTest, WithoutSelfContactNothingIsSaved) {
    // There is no contact to fill from, and a later edit must not create one.
    state.load();
    EXPECT_EQ(state.first(), "");
    state.setFirst("Ada");
    EXPECT_EQ(stored(), "(none)");
}

// A name the library refuses is shown, not dropped in silence; the next saved name clears it.
TEST_F(SelfNameStateTest, ANameThatCannotBeSavedIsShown) {
    database->saveSelfContact("Ada Lovelace");
    state.load();
    EXPECT_EQ(state.problem(), "");
    // The trigger makes SQLite abort updates of the contact, so the save fails inside the real
    // database code. It has to be dropped before the next save can succeed.
    database->writer().write([](sql::Connection& c) {
        c.execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON contact BEGIN "
                                 "SELECT RAISE(ABORT, 'read-only'); END"));
    });
    state.setFirst("Grace");
    EXPECT_EQ(stored(), "Ada Lovelace");
    EXPECT_EQ(state.problem(), "Der Name konnte nicht gesichert werden.");
    database->writer().write([](sql::Connection& c) { c.execute(QStringLiteral("DROP TRIGGER refuse")); });
    // The trailing blank makes this value differ from the refused one; joining trims it, so "Grace
    // Lovelace" is stored.
    state.setFirst("Grace ");
    EXPECT_EQ(stored(), "Grace Lovelace");
    EXPECT_EQ(state.problem(), "");
    // Odd names are trimmed of horizontal white space only; a pasted novel is cut to a line.
    const QString longName(10000, u'x');
    // The limit applies to the joined name: the x's already fill it and the last name is cut off.
    // The field itself keeps "Lovelace", as the next save shows.
    state.setFirst(longName);
    EXPECT_EQ(stored(), longName.left(support::lineTextLimit));
    state.setFirst(QStringLiteral("\u00a0Ada\u00a0"));
    EXPECT_EQ(stored(), "Ada Lovelace");
}

TEST(OnboardingNameStepTest, AnEmptyNameSaysWhatIsMissingAndStaysOnTheStep) {
    auto database = storage::AppDatabase::inMemory();
    app::AppModel model(database, "mem");
    model.acknowledgeConsent();
    app::OnboardingNameStep step;
    step.setModel(&model);
    // The same step is used throughout, so a repeated refusal must leave message and step
    // unchanged. A line break counts as blank here, although `join` keeps one.
    for (const QString empty : {"", "   ", "\n\t"}) {
        step.submit(empty);
        EXPECT_EQ(step.problem(), "Gib deinen Namen ein, um weiterzumachen.");
        EXPECT_EQ(model.stateName(), "onboarding");
        EXPECT_EQ(model.onboardingStepName(), "name");
    }
    // Typing clears the message at once, before anything is submitted again.
    step.edited();
    EXPECT_EQ(step.problem(), "");
    step.submit("  Ada Lovelace \n");
    EXPECT_EQ(step.problem(), "");
    EXPECT_EQ(model.stateName(), "ready");
    EXPECT_EQ(model.selfName(), "Ada Lovelace");
}

TEST(OnboardingNameStepTest, OddNamesAreTrimmedOrRefused) {
    struct Case {
        QString typed;
        QString stored; // empty: refused, the step stays
    };
    const QString longName(10000, u'x');
    // In the long case the blanks are trimmed before the cut; the other way round, the two leading
    // ones would cost two characters of the name.
    const Case cases[] = {
        {QStringLiteral("\u00a0\u00a0 \t"), {}},
        {QStringLiteral("\u00a0Ada Lovelace\u00a0\n"), QStringLiteral("Ada Lovelace")},
        {QStringLiteral("  ") + longName + QStringLiteral("  "), longName.left(support::lineTextLimit)},
    };
    // An accepted name takes the model out of onboarding, so each case needs its own database,
    // model and step.
    for (const Case& c : cases) {
        auto database = storage::AppDatabase::inMemory();
        app::AppModel model(database, "mem");
        model.acknowledgeConsent();
        app::OnboardingNameStep step;
        step.setModel(&model);
        // `isBlank` must agree with what `submit` does: blank exactly when the name is refused.
        EXPECT_EQ(step.isBlank(c.typed), c.stored.isEmpty());
        step.submit(c.typed);
        if (c.stored.isEmpty()) {
            EXPECT_EQ(model.onboardingStepName(), "name");
            EXPECT_FALSE(database->selfContact());
        } else {
            EXPECT_EQ(model.stateName(), "ready");
            // Ends the test if no contact was stored, before the next line dereferences it.
            ASSERT_TRUE(database->selfContact());
            EXPECT_EQ(database->selfContact()->name, c.stored);
        }
    }
}

} // namespace
