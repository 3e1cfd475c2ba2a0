// The rules of the panes' states: the model picker over the chat-completions stand-in's model list
// and against bad lists, the readable model names, the templates, dictionary and filler words on a
// real library file (read back with the sqlite3 program).
#include "App/Sources/Dictionary/DictionaryShare.h"
#include "App/Sources/SettingsPanes/DictionarySettingsState.h"
#include "App/Sources/SettingsPanes/FillerSettingsState.h"
#include "App/Sources/SettingsPanes/ModelPicker.h"
#include "App/Sources/SettingsPanes/TemplateSettingsState.h"
#include "ChatService.h"
#include "DictionaryLibrary.h"
#include "Intelligence/AIGateway.h"
#include "Intelligence/DefaultTemplate.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/FillerFilter.h"
#include "TestSupport.h"
#include "Storage/Library/DictionaryNotifications.h"

#include <QThread>

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <gtest/gtest.h>

namespace {

using app::ModelPicker;
using testviews::DictionaryLibrary;

// Drives the panes' state objects directly, without QML: a test hands one a library, a settings
// file or a service address, calls it as a view would, then checks its properties and what was
// really stored. Loading, correcting and scanning finish through the event loop, so the fixtures
// pump events until the busy flag falls, and checking sooner would read the old state. SQL run
// beside the pane serves to read rows back, to plant rows and to install triggers that make a
// write fail. Custom filler words are process-wide and are cleared after each filler test.
QJsonObject entry(const QString& id, const QString& name, const QJsonValue& prompt = QJsonValue::Undefined,
                  const QJsonValue& completion = QJsonValue::Undefined) {
    QJsonObject object{{"id", id}, {"name", name}, {"context_length", 128000}};
    // Without either price the pricing key is left out altogether, which is how a model with no
    // known price arrives; with one price the object holds just that half.
    if (!prompt.isUndefined() || !completion.isUndefined()) {
        QJsonObject pricing;
        if (!prompt.isUndefined()) pricing["prompt"] = prompt;
        if (!completion.isUndefined()) pricing["completion"] = completion;
        object["pricing"] = pricing;
    }
    return object;
}

QStringList ids(const QList<ModelPicker::Model>& models) {
    QStringList list;
    for (const auto& model : models)
        list << model.id;
    return list;
}

// ---- readable names ----

TEST(ModelNameTest, ReadsIdsAsTheirNames) {
    // The vendor before the slash goes, hyphens become spaces and words get a capital. GPT, GLM
    // and AI are written in capitals, and GPT and GLM keep the hyphen to the part that follows:
    // x/gpt-5-2 becomes GPT-5 2, since only the first hyphen stays. A trailing slash is ignored,
    // and a lone slash is returned as it is.
    const QList<std::pair<QString, QString>> cases{
        {"openai/gpt-6-luna", "GPT-6 Luna"},
        {"anthropic/claude-haiku-5.5", "Claude Haiku 5.5"},
        {"mistralai/mistral-large-4-0", "Mistral Large 4 0"},
        {"google/gemini-3.8-flash", "Gemini 3.8 Flash"},
        {"openai/gpt-4o-mini", "GPT-4o Mini"},
        {"z-ai/glm-4.5", "GLM-4.5"},
        {"", ""},
        {"plain", "Plain"},
        {"a/b/", "B"},
        {"openai/o3", "O3"},
        {"x/gpt-5-2", "GPT-5 2"},
        {"/", "/"},
        {"vendor/ai-model", "AI Model"},
    };
    for (const auto& [id, name] : cases)
        EXPECT_EQ(app::ModelName::readable(id), name) << id.toStdString();
}

// ---- the list ----

TEST(ModelPickerTest, BadListsFailWholeAndGoodOnesKeepTheirFields) {
    // One bad entry rejects the whole body, so the picker never shows part of a list. Null for
    // pricing or context length is accepted, a missing name is not, and prices must be strings:
    // the number 0.1 fails. An empty data array is a valid list.
    const QList<std::pair<QByteArray, bool>> bodies{
        {R"({"data": []})", true},
        {R"({"data": [{"id": "a/b", "name": "B", "pricing": null, "context_length": null}]})", true},
        {R"({"models": []})", false},
        {R"({"data": [{"id": "a/b"}]})", false},
        {R"({"data": [{"id": "a/b", "name": "B", "pricing": {"prompt": 0.1, "completion": "1"}}]})", false},
        {R"({"data": [{"id": "a/b", "name": "B", "context_length": "long"}]})", false},
        {R"({"data": [{"id": 7, "name": "B"}]})", false},
        {R"({"data": {}})", false},
        {"<html>Bad Gateway</html>", false},
        {"", false},
    };
    for (const auto& [body, decodes] : bodies)
        EXPECT_EQ(ModelPicker::decode(body).has_value(), decodes) << body.toStdString();
    // Markup in a name is kept as plain characters, and an unknown key such as extra does no harm.
    const auto models = ModelPicker::decode(
        R"({"data": [{"id": "a/b", "name": "<b>B</b>", "context_length": 8192, "pricing": {"prompt": "0.00000015", "completion": "0.0000006"}, "extra": 1}]})");
    ASSERT_TRUE(models && models->size() == 1);
    EXPECT_EQ(models->at(0).name, "<b>B</b>");
    EXPECT_EQ(models->at(0).context_length, 8192);
    // The service quotes dollars per token and the pane shows them per million: 0.00000015 times
    // 1,000,000 is 0.15, and 0.0000006 gives 0.60, always with two decimals and here with the
    // German comma.
    EXPECT_EQ(ModelPicker::priceText(*models->at(0).pricePerMillion(), QLocale(QLocale::German)), "0,15 / 0,60 $");
}

TEST(ModelPickerTest, PricesThatAreNoFiniteNumbersShowNoPrice) {
    // Zero is a real price and is shown. 1e999 is too large for a double, so it counts as not
    // finite; surrounding blanks and a decimal comma are refused rather than repaired.
    const QList<std::pair<QString, bool>> cases{{"0.000002", true}, {"0", true}, {"nan", false}, {"inf", false},
                                                {"-inf", false},    {"1e999", false}, {" 0.1", false},
                                                {"0.1 ", false},    {"", false},      {"0,1", false}};
    for (const auto& [text, shown] : cases) {
        // The completion price is valid throughout, so the prompt text alone decides the outcome.
        ModelPicker::Model model{"a/b", "B", std::nullopt, ModelPicker::Model::Pricing{text, QStringLiteral("0.1")}};
        EXPECT_EQ(model.pricePerMillion().has_value(), shown) << text.toStdString();
    }
    // Both halves are needed: a prompt price without a completion price shows nothing.
    ModelPicker::Model noCompletion{"a/b", "B", std::nullopt, ModelPicker::Model::Pricing{QStringLiteral("0.1"), std::nullopt}};
    EXPECT_FALSE(noCompletion.pricePerMillion());
    // Thousands are grouped, and 0.004 rounds to 0,00 instead of gaining a third decimal.
    EXPECT_EQ(ModelPicker::priceText({1234.5, 0.004}, QLocale(QLocale::German)), "1.234,50 / 0,00 $");
}

TEST(ModelPickerTest, RecommendedFirstInTheirOrderThenPlainNameOrder) {
    const auto model = [](const char* id, const char* name) { return ModelPicker::Model{id, name, {}, {}}; };
    // kept drops the id that starts with a tilde and the one that ends in :batch, so eight of
    // these ten entries remain.
    const QList<ModelPicker::Model> models = ModelPicker::kept({
        model("z/zeta-2", "alpha"), model("google/gemini-3.8-flash", "Gemini"), model("~anthropic/claude", "Alias"),
        model("x/one", "Zeta"), model("openai/gpt-6-luna", "GPT"), model("x/batch:batch", "Batch"),
        model("y/same-1", "Same"), model("y/same-2", "Same"), model("u/umlaut", "Ärger"),
        model("anthropic/claude-haiku-5.5", "Claude Haiku"),
    });
    // The three recommended models lead in their own fixed order, whatever the order of the input.
    // The rest go by the code points of their names: Same, Zeta, alpha, Ärger, since capitals
    // precede small letters and Ä follows both. The two called Same come out as same-1, then
    // same-2.
    EXPECT_EQ(ids(ModelPicker::shown(models, "")),
              (QStringList{"openai/gpt-6-luna", "anthropic/claude-haiku-5.5", "google/gemini-3.8-flash", "y/same-1",
                           "y/same-2", "x/one", "z/zeta-2", "u/umlaut"}));
    // A search of nothing but blanks and tabs is treated as empty and shows the full list.
    EXPECT_EQ(ids(ModelPicker::shown(models, "  \t ")).size(), 8);
    // Blanks around the search text are cut and case is ignored.
    EXPECT_EQ(ids(ModelPicker::shown(models, " CLAUDE ")), QStringList{"anthropic/claude-haiku-5.5"});
    // The batch entry cannot be found by searching either, because kept removed it before shown
    // ran.
    EXPECT_TRUE(ModelPicker::shown(models, "batch").isEmpty());
    EXPECT_TRUE(ModelPicker::shown(models, "claude\n").isEmpty()) << "line breaks are not trimmed";
}

// What a keystroke costs among 5000 entries is measured in bench/settings_panes_bench.cpp
// (BM_PickerKeystroke5000); here, that every match among them is found.
TEST(ModelPickerTest, FiveThousandEntriesAreSearchedForEveryMatch) {
    QList<ModelPicker::Model> models;
    // The names read Model 4 with a blank, so a search for model-4 can match only through the ids.
    for (int i = 0; i < 5000; ++i)
        models.append({QStringLiteral("vendor%1/model-%2").arg(i % 40).arg(i), QStringLiteral("Model %1").arg(i), {}, {}});
    const auto shown = ModelPicker::shown(models, QStringLiteral("model-4"));
    // 4, 40–49, 400–499, 4000–4999.
    EXPECT_EQ(shown.size(), 1111);
}

class ModelPickerServiceTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // service that did not start.
    void SetUp() override {
        QString error;
        ASSERT_TRUE(chat.start(&error)) << error.toStdString();
    }
    void loadInto(ModelPicker& picker) {
        // The path begins with a slash, so it replaces any path of the base address and keeps its
        // host and port.
        picker.setSource(chat.base().resolved(QUrl(QStringLiteral("/api/v1/models"))));
        picker.load();
        // loading falls on failure as well as on success, so callers still have to look at
        // errorText.
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !picker.loading(); }, 60000));
    }
    testsupport::ChatService chat;
};

TEST_F(ModelPickerServiceTest, TheGatewaysListIsLoadedWithoutKeyAndPicked) {
    // Three entries cover three cases: a recommended model with prices, one without a price, and a
    // :batch variant that must not be listed.
    chat.setModels({{"data", QJsonArray{entry("openai/gpt-6-luna", "GPT-6 Luna", "0.00000015", "0.0000006"),
                                        entry("x/free", "Free"), entry("x/nightly:batch", "Nightly")}}});
    ModelPicker picker;
    // Selected before the list exists; the mark must still be on the right row once the list has
    // arrived.
    picker.setSelected(QStringLiteral("openai/gpt-6-luna"));
    loadInto(picker);
    EXPECT_TRUE(picker.errorText().isEmpty());
    EXPECT_EQ(ids(picker.shownModels()), (QStringList{"openai/gpt-6-luna", "x/free"}));
    EXPECT_TRUE(picker.data(picker.index(0), ModelPicker::SelectedRole).toBool());
    EXPECT_TRUE(picker.data(picker.index(0), ModelPicker::RecommendedRole).toBool());
    EXPECT_TRUE(picker.data(picker.index(1), ModelPicker::PriceRole).toString().isEmpty());
    const QJsonArray log = chat.log();
    // Setting the source and loading together cause exactly one request.
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0]["method"].toString(), "GET");
    // The list is public, so no key may be sent along. The log holds header names in lower case.
    EXPECT_FALSE(log[0]["headers"].toObject().contains("authorization"));

    QStringList chosen;
    // Connected after the load, so only ids chosen by the calls below are collected.
    QObject::connect(&picker, &ModelPicker::chosen, [&](const QString& id) { chosen << id; });
    picker.pick(1);
    EXPECT_FALSE(picker.submitCustom()) << "an empty free id does nothing";
    // The free id is passed on exactly as typed, blanks at both ends included; only an empty one
    // is held back.
    picker.setCustom(QStringLiteral("  vendor/with blanks "));
    EXPECT_TRUE(picker.submitCustom());
    EXPECT_EQ(chosen, (QStringList{"x/free", "  vendor/with blanks "}));
}

TEST_F(ModelPickerServiceTest, GarbageRefusalsAndNoServiceShowTheTextAndKeepTheFreeField) {
    // One scripted answer is used up per request: a page that is no JSON, a refusal with status
    // 401, and valid JSON whose entry lacks a name.
    chat.script({QJsonObject{{"status", 200}, {"raw", "<html>nope</html>"}},
                 QJsonObject{{"status", 401}, {"json", QJsonObject{{"error", QJsonObject{{"message", "no"}}}}}},
                 QJsonObject{{"status", 200}, {"json", QJsonObject{{"data", QJsonArray{QJsonObject{{"id", "a/b"}}}}}}}});
    for (int i = 0; i < 3; ++i) {
        // A fresh picker each time, so an error left by the previous answer cannot satisfy the
        // check.
        ModelPicker picker;
        loadInto(picker);
        EXPECT_EQ(picker.errorText(), ModelPicker::unreachableText()) << i;
        EXPECT_EQ(picker.count(), 0);
    }
    ModelPicker closed;
    // Normally nothing listens on this loopback port, so the connection itself fails and no HTTP
    // answer arrives.
    closed.setSource(QUrl(QStringLiteral("http://127.0.0.1:9/api/v1/models")));
    closed.load();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !closed.loading(); }, 60000));
    EXPECT_EQ(closed.errorText(), ModelPicker::unreachableText());
}

TEST(AIGatewayTest, OnlyALoopbackStandInBehindTheSwitchReplacesTheGateway) {
    testsupport::TempDir dir;
    // A settings file in a temporary folder keeps the switch out of the real settings.
    QSettings settings(dir.file(QStringLiteral("s.ini")), QSettings::IniFormat);
    EXPECT_EQ(intelligence::AIGateway::base(settings), QUrl("https://openrouter.ai"));
    settings.setValue(intelligence::AIGateway::baseKey, QStringLiteral("http://127.0.0.1:4711"));
    EXPECT_EQ(intelligence::AIGateway::base(settings), QUrl("https://openrouter.ai")) << "switch off";
    // The address alone changed nothing above; the switch and a loopback address are needed
    // together.
    settings.setValue(QStringLiteral("HalvorexAPIAllowLoopback"), true);
    EXPECT_EQ(intelligence::AIGateway::base(settings), QUrl("http://127.0.0.1:4711"));
    // With the switch still on, each of these falls back to the real gateway: a foreign host, a
    // loopback address with a user name, a file address, and an address without a scheme.
    for (const char* other : {"https://evil.example", "http://user@127.0.0.1:1", "file:///etc/passwd", "127.0.0.1"}) {
        settings.setValue(intelligence::AIGateway::baseKey, QString::fromLatin1(other));
        EXPECT_EQ(intelligence::AIGateway::base(settings), QUrl("https://openrouter.ai")) << other;
    }
}

// ---- templates ----

class TemplatesTest : public ::testing::Test {
protected:
    // Only connects the pane. Tests call load themselves, so they can first change the rows.
    void SetUp() override { pane.setLibrary(fixture.library.get()); }
    // Reads the table past the pane and sorts it, so the result does not depend on the order of
    // insertion.
    QString names() const { return fixture.sqlite(QStringLiteral("SELECT group_concat(name, '|') FROM (SELECT name FROM template ORDER BY name)")); }
    DictionaryLibrary fixture;
    app::TemplateSettingsState pane;
};

TEST_F(TemplatesTest, AnEmptyLibraryGetsTheDefaultWhichCannotBeDeleted) {
    // Empties the table beneath the pane, so the load that follows has to put the default template
    // in.
    fixture.sqlite(QStringLiteral("DELETE FROM template"));
    pane.load();
    ASSERT_EQ(pane.count(), 1);
    EXPECT_EQ(pane.templates().at(0).id, intelligence::DefaultTemplate::id());
    // Deleting takes two steps: asking marks the row and confirming acts on it. As this is the
    // last template, the confirmation is refused and the row stays.
    pane.askDelete(0);
    pane.confirmDelete();
    EXPECT_EQ(pane.errorText(), "Das letzte Template kann nicht gelöscht werden.");
    EXPECT_EQ(names(), "Meeting-Zusammenfassung");
}

TEST_F(TemplatesTest, PresetsAreAddedOnceAndNewTemplatesOnlyWhenSaved) {
    pane.load();
    // Later counts are taken relative to this one, so the test holds whatever number of templates
    // a new library brings.
    const int before = pane.count();
    pane.addPreset(2); // Stand-up
    EXPECT_EQ(pane.count(), before + 1);
    EXPECT_TRUE(pane.presets().at(2).toMap().value("listed").toBool());
    // Opens the editor on a new template that is not stored yet.
    pane.addTemplate();
    ASSERT_NE(pane.editorState(), nullptr);
    pane.editorState()->cancel();
    // Lets anything cancel may have posted to the event loop happen before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(pane.count(), before + 1) << "cancel stores nothing";
    // Names need not be unique: saving twice leaves two rows with the same name.
    for (int i = 0; i < 2; ++i) {
        pane.addTemplate();
        pane.editorState()->save();
    }
    EXPECT_EQ(fixture.sqlite(QStringLiteral("SELECT count(*) FROM template WHERE name = 'Neues Template'")), "2");
    EXPECT_EQ(pane.sectionsText(1), "1 Abschnitt");
    // Only one takes the singular; zero is worded like the larger numbers.
    EXPECT_EQ(pane.sectionsText(0), "0 Abschnitte");
    EXPECT_EQ(pane.sectionsText(3), "3 Abschnitte");
}

TEST_F(TemplatesTest, TheEditorNeedsANameAndASectionAndMovesSectionsUp) {
    pane.load();
    pane.addTemplate();
    // The reference holds only while the sheet is open, so nothing may use it after the save
    // succeeds.
    app::TemplateEditorState& editor = *pane.editorState();
    editor.setName(QStringLiteral(" \t "));
    EXPECT_FALSE(editor.canSave());
    editor.setName(QStringLiteral("Zeile\neins"));
    EXPECT_TRUE(editor.canSave()) << "a line break is not blank";
    // Copied before the move, since afterwards index 1 holds the section that used to be first.
    const QString second = editor.working().sections.at(1).title;
    editor.moveUp(1);
    EXPECT_EQ(editor.working().sections.at(0).title, second);
    // Removes the first section until none is left, because indexes shift down with each removal.
    while (editor.count() > 0)
        editor.removeSection(0);
    EXPECT_FALSE(editor.canSave());
    editor.addSection();
    EXPECT_EQ(editor.working().sections.at(0).title, "Neuer Abschnitt");
    EXPECT_TRUE(editor.canSave());
    // With the one added above this makes 1000 sections, and all of them must be stored.
    for (int i = 0; i < 999; ++i)
        editor.addSection();
    editor.save();
    // A template's name is one line: the break is stored as a space.
    EXPECT_EQ(fixture.sqlite(QStringLiteral("SELECT json_array_length(sections) FROM template WHERE name = 'Zeile eins'")),
              "1000");
}

// A save the library refuses keeps the sheet open with the edit and the failure.
TEST_F(TemplatesTest, AFailedSaveKeepsTheSheetAndTheEdit) {
    pane.load();
    pane.edit(0);
    pane.editorState()->setName(QStringLiteral("Umbenannt"));
    // From here every update of a template is aborted. The trigger acts on updates only, which is
    // why the test edits an existing template instead of adding one.
    fixture.sqlite(QStringLiteral("CREATE TRIGGER refuseTemplate BEFORE UPDATE ON template BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    pane.editorState()->save();
    // The checks that follow use the editor, so the test has to stop here if it is gone.
    ASSERT_NE(pane.editorState(), nullptr) << "the sheet stays open";
    EXPECT_EQ(pane.editorState()->name(), "Umbenannt");
    EXPECT_FALSE(pane.editorState()->errorText().isEmpty());
    // The failure is reported twice, in the sheet and in the pane behind it.
    EXPECT_FALSE(pane.errorText().isEmpty());
    fixture.sqlite(QStringLiteral("DROP TRIGGER refuseTemplate"));
    // The same sheet is saved again with the edit it kept; success closes it and clears the pane's
    // message.
    pane.editorState()->save();
    EXPECT_EQ(pane.editorState(), nullptr);
    EXPECT_TRUE(pane.errorText().isEmpty());
    EXPECT_TRUE(names().contains("Umbenannt"));
}

// ---- dictionary ----

class DictionaryPaneTest : public ::testing::Test {
protected:
    void SetUp() override { pane.setLibraryObject(fixture.library.get()); }
    QString stored() const { return fixture.storedTerms(); }
    // Adds and moves correct the library on a worker; the pane shows the result afterwards.
    void settle() {
        // The worker's result reaches the pane through this thread's event loop, so sleeping here
        // instead of pumping events would never end the wait.
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !pane.working(); }, 60'000));
    }
    DictionaryLibrary fixture;
    app::DictionarySettingsState pane;
};

TEST_F(DictionaryPaneTest, MisspellingsAreSplitTrimmedAndAddedOnce) {
    // Splitting drops empty pieces but keeps repeats; those are removed only when the term is
    // added.
    EXPECT_EQ(app::DictionarySettingsState::misspellings(", ,a,,a"), (QStringList{"a", "a"}));
    // Text with nothing but blanks and a comma gives one empty string, not an empty list.
    EXPECT_EQ(app::DictionarySettingsState::misspellings(" , "), QStringList{QString()});
    pane.setNewTerm(QStringLiteral("Kubernetes"));
    // Of these four pieces one survives: the blank is dropped, KUBERNETES is the term itself in
    // another case, and the last repeats the first.
    pane.setNewAliases(QStringLiteral("kuber netis, ,KUBERNETES,kuber netis"));
    pane.add();
    settle();
    EXPECT_EQ(stored(), R"(Kubernetes|["kuber netis"]|)");
    // A successful add clears both fields.
    EXPECT_TRUE(pane.newTerm().isEmpty());
    EXPECT_TRUE(pane.newAliases().isEmpty());
    // This matches the stored term, so its misspelling is appended there and the first spelling of
    // the term remains.
    pane.setNewTerm(QStringLiteral("kübernetes"));
    pane.setNewAliases(QStringLiteral("cube"));
    pane.add();
    settle();
    EXPECT_EQ(stored(), R"(Kubernetes|["kuber netis","cube"]|)") << "case and accents ignored: the same term";
    EXPECT_EQ(pane.countText(), "1 Begriff");
}

TEST_F(DictionaryPaneTest, FilterScopesSortByCodePointsAndUnknownScopesStayOutOfTheFilter) {
    const QString zeta = fixture.addArea(QStringLiteral("Zeta"));
    const QString alpha = fixture.addArea(QStringLiteral("alpha"));
    const QString aerger = fixture.addArea(QStringLiteral("Ärger"));
    // Above U+FFFF, so UTF-16 stores it as a surrogate pair beginning with D83D. Comparing UTF-16
    // units would put it before U+FFFD; by code points it belongs last.
    const QString emoji = fixture.addArea(QStringLiteral("\U0001F600 Lachen"));
    const QString private_ = fixture.addArea(QStringLiteral("\uFFFD Ersatz"));
    // The same word goes into five areas and gives five terms, so a term is unique within its
    // scope and not across the library.
    for (const QString& area : {aerger, alpha, zeta, emoji, private_}) {
        pane.setNewScope(area);
        pane.setNewTerm(QStringLiteral("Begriff"));
        pane.add();
        settle();
    }
    EXPECT_EQ(pane.newScope(), private_) << "the scope stays for the next term";
    // Plants a term whose scope matches none of the areas added above. It is written past the
    // pane, so reload is needed to see it.
    fixture.sqlite(QStringLiteral("INSERT INTO dictionaryTerm (id, term, aliases, scopeId) VALUES "
                                  "(X'00000000000040008000000000000077', 'Modus', '[]', X'0000000000004000800000000000AAAA')"));
    pane.reload();
    QStringList names;
    for (const auto& [id, name] : pane.filterScopes())
        names << name;
    EXPECT_EQ(names, (QStringList{"Zeta", "alpha", "Ärger", "\uFFFD Ersatz", "\U0001F600 Lachen"}));
    // Five terms from the loop and the planted one. The filter names above are only five, because
    // the unknown scope is left out.
    EXPECT_EQ(pane.shownTerms().size(), 6);
    pane.setShown(QStringLiteral("global"));
    EXPECT_EQ(pane.shownTerms().size(), 0);
    pane.setShown(zeta);
    ASSERT_EQ(pane.shownTerms().size(), 1);
    // The index counts within the filtered list, so 0 is the Zeta term here. An empty scope makes
    // it global.
    pane.changeScope(0, QString());
    settle();
    EXPECT_EQ(pane.shownTerms().size(), 0) << "the filter keeps the scope that left the list";
    pane.setShown(QStringLiteral("all"));
    // Rows are addressed by position in the shown list, so the planted term's row has to be looked
    // up.
    const int sibling = int(std::find_if(pane.shownTerms().begin(), pane.shownTerms().end(),
                                         [](const auto& t) { return t.term == "Modus"; }) -
                            pane.shownTerms().begin());
    // A term of an unknown scope cannot be edited here, yet it is listed with a label and can be
    // removed.
    EXPECT_FALSE(pane.data(pane.index(sibling), app::DictionarySettingsState::EditableRole).toBool());
    EXPECT_EQ(pane.data(pane.index(sibling), app::DictionarySettingsState::ScopeLabelRole).toString(),
              "In tarnello. zugeordnet");
    pane.remove(sibling);
    EXPECT_FALSE(stored().contains("Modus"));
}

// A refused add keeps what was typed and says so; refused moves and deletions are said too.
TEST_F(DictionaryPaneTest, RefusedChangesAreShownAndTheFieldsStay) {
    // Stored while writes still work, so the move and the deletion below have a row 0 to act on.
    pane.setNewTerm(QStringLiteral("Breyanzi"));
    pane.add();
    settle();
    fixture.refuseTerms();
    pane.setNewTerm(QStringLiteral("Kubernetes"));
    pane.setNewAliases(QStringLiteral("kuber"));
    pane.add();
    settle();
    // Both fields keep their text, so the user can try again without typing it anew.
    EXPECT_EQ(pane.newTerm(), "Kubernetes");
    EXPECT_EQ(pane.newAliases(), "kuber");
    EXPECT_TRUE(pane.problem().startsWith("Nicht gesichert")) << pane.problem().toStdString();
    // The area itself can still be created; only the change to the term is refused.
    pane.changeScope(0, fixture.addArea(QStringLiteral("Vertrieb")));
    settle();
    EXPECT_TRUE(pane.problem().startsWith("Nicht verschoben")) << pane.problem().toStdString();
    // Deleting gets a trigger of its own. remove reports its failure at once, so no settle is
    // needed before the check.
    fixture.sqlite(QStringLiteral("CREATE TRIGGER refuseTermDelete BEFORE DELETE ON dictionaryTerm BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    pane.remove(0);
    EXPECT_TRUE(pane.problem().startsWith("Nicht entfernt")) << pane.problem().toStdString();
    // After three refused changes the stored term is unchanged: no misspellings, no scope.
    EXPECT_EQ(stored(), "Breyanzi|[]|");
}

// Adding a term corrects the stored library on a worker, never on the window's thread, and the
// mirror files of the meetings whose title or summary it changed are rewritten.
TEST_F(DictionaryPaneTest, AddingCorrectsOnAWorkerAndRewritesTheChangedMirrors) {
    // The misspelling stands in this title and in a spoken line. The second meeting contains none
    // and so must not be queued for rewriting.
    const QString meeting = fixture.addMeeting(QStringLiteral("kuber netis Runde"));
    const QString other = fixture.addMeeting(QStringLiteral("Planung"));
    fixture.addLine(meeting, QStringLiteral("kuber netis läuft"));
    // The mirror has to be known before the add, as the add is what queues the changed meetings.
    pane.setMirror(fixture.mirrorObject());
    Qt::HANDLE savedOn = nullptr;
    QObject context;
    // A direct connection runs the lambda in the thread that emits, so the recorded id is the
    // worker's. A queued one would run here and always record the test's own thread. The context
    // object goes out of scope before savedOn, which ends the connection in time.
    QObject::connect(
        &storage::DictionaryNotifications::instance(), &storage::DictionaryNotifications::termSaved, &context,
        [&] { savedOn = QThread::currentThreadId(); }, Qt::DirectConnection);
    pane.setNewTerm(QStringLiteral("Kubernetes"));
    pane.setNewAliases(QStringLiteral("kuber netis"));
    pane.add();
    // The flag is up as soon as add returns, before any event has run.
    EXPECT_TRUE(pane.working());
    EXPECT_FALSE(pane.canAdd()) << "one change at a time";
    settle();
    ASSERT_NE(savedOn, nullptr);
    EXPECT_NE(savedOn, QThread::currentThreadId());
    EXPECT_EQ(fixture.storedLines(meeting), QStringLiteral("Kubernetes läuft"));
    // Only the changed meeting waits here; its file is written at the flush.
    EXPECT_EQ(fixture.views.mirror->pending(), QList<QUuid>{QUuid(meeting)});
    fixture.views.mirror->flush();
    const QString path = fixture.sqlite(QStringLiteral("SELECT mirrorPath FROM meeting WHERE mirrorPath IS NOT NULL"));
    // The stored path may be absolute or relative to the mirror's root, so both are handled.
    QFile file(QFileInfo(path).isAbsolute() ? path : fixture.views.mirrorRoot() + u'/' + path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Kubernetes Runde")));
    Q_UNUSED(other);
}

// ---- filler words ----

class FillersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The words go to a settings file of this test's own, which the state shares with the
        // checks.
        defaults = std::make_shared<QSettings>(dir.file(QStringLiteral("d.ini")), QSettings::IniFormat);
        state.use(fixture.views.database, defaults);
    }
    void scanned() {
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !state.scanning(); }, 30000));
    }
    // The filter keeps custom words for the whole process, so words left behind would alter the
    // transcripts of later tests.
    void tearDownFilter() { storage::FillerFilter::setCustomWords({}); }
    void TearDown() override { tearDownFilter(); }
    // Declared first and so destroyed last: the settings object can still write its file before
    // the folder is removed.
    testsupport::TempDir dir;
    DictionaryLibrary fixture;
    std::shared_ptr<QSettings> defaults;
    app::FillerSettingsState state;
};

TEST_F(FillersTest, WordsAreStoredTrimmedInLowerCaseOnceAndRemovedFromTranscripts) {
    const QString meeting = fixture.addMeeting(QStringLiteral("Planung"));
    fixture.addLine(meeting, QStringLiteral("Das ist sozusagen fertig"));
    fixture.addLine(meeting, QStringLiteral("Klammer (? bleibt"));
    // Stored as sozusagen, trimmed and in lower case, which is why the capitals two lines further
    // down add nothing.
    state.setDraft(QStringLiteral("  SoZuSagen "));
    state.addDraft();
    state.add(QStringLiteral("SOZUSAGEN"));
    // On its own this is no valid regular expression, so it shows that words are matched
    // literally.
    state.add(QStringLiteral("(?"));
    state.add(QStringLiteral(" \t "));
    EXPECT_TRUE(state.draft().isEmpty());
    EXPECT_EQ(state.words(), (QStringList{"sozusagen", "(?"}));
    EXPECT_EQ(defaults->value("fillerWords").toStringList(), (QStringList{"sozusagen", "(?"}));
    // Stored lines are cleaned some time after the add, hence the polling. The blank beside a
    // removed word goes too, so no double blank remains.
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return fixture.storedLines(meeting) == "Das ist fertig\nKlammer bleibt"; }, 30000))
        << fixture.storedLines(meeting).toStdString();
    state.remove(QStringLiteral("(?"));
    EXPECT_EQ(state.words(), QStringList{"sozusagen"});
}

TEST_F(FillersTest, WordsAloneBeforeACommaThreeTimesAreSuggestedAndLeaveOnceAdded) {
    const QString meeting = fixture.addMeeting(QStringLiteral("Planung"));
    // Each line has both words alone before a comma once, so three lines bring each to a count of
    // 3.
    for (int i = 0; i < 3; ++i)
        fixture.addLine(meeting, QStringLiteral("Schau, das geht. Irgendwie, ja."));
    // Twice in one line makes 2, one short of the 3 needed for a suggestion.
    fixture.addLine(meeting, QStringLiteral("Gut, zweimal. Gut, reicht nicht."));
    state.refreshSuggestions();
    scanned();
    const auto words = [&] {
        // Joins word and count, as in schau=3, so one comparison checks both.
        QStringList list;
        for (const QVariant& s : state.suggestions())
            list << s.toMap().value("word").toString() + "=" + s.toMap().value("count").toString();
        return list;
    };
    const QStringList first = words();
    EXPECT_TRUE(first.contains("schau=3")) << first.join(' ').toStdString();
    EXPECT_TRUE(first.contains("irgendwie=3")) << first.join(' ').toStdString();
    EXPECT_FALSE(first.join(' ').contains("gut=")) << "two places are not enough";
    state.add(QStringLiteral("irgendwie"));
    // Adding a word starts another scan, and the old suggestions may stand until it ends.
    scanned();
    EXPECT_FALSE(words().join(' ').contains("irgendwie")) << words().join(' ').toStdString();
    EXPECT_TRUE(words().contains("schau=3"));
}

// Another part of the process (the dictionary share applying the sibling's list) changes the
// words: the group follows.
TEST_F(FillersTest, ChangesAnnouncedElsewhereAreFollowed) {
    // The state object is not called at all, and no events are run before the check, so the
    // announcement must reach it directly.
    app::FillerWords::apply({QStringLiteral("gell")}, fixture.views.database, *defaults, false);
    EXPECT_EQ(state.words(), QStringList{"gell"});
}

} // namespace
