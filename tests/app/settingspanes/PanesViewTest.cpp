// Every pane file as the settings window loads it, over the application's real objects: the
// transcription settings with their keys in gnome-keyring's Secret Service on a private bus (read
// back with secret-tool), a real library file, and the dictionary share with the sibling written
// in Python as the second process.
#include "App/Sources/Dictionary/DictionaryShare.h"
#include "App/Sources/SettingsPanes/TranscriptionPaneState.h"
#include "App/Sources/Startup/Services.h"
#include "ChatService.h"
#include "Intelligence/AIGateway.h"
#include "DictionaryLibrary.h"
#include "KeltoUI/Design/Tokens.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Settings/APIKeyFieldState.h"
#include "KeltoUI/Settings/SettingsHighlight.h"
#include "OfflineSettings.h"
#include "Platform/LibsecretBackend.h"
#include "SessionServices.h"
#include "Storage/Keychain/Keychain.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

// Loads the settings panes from their compiled-in QML and checks them against real application
// objects. The fixture builds the settings, library and voices and publishes them as raw pointers
// in the process-wide app::Services. show() then opens a pane in its own window and returns its
// root item. Tests act from outside a pane, through settings setters, a key field's state object,
// a second process or a click, then read back texts, visibility, the keyring or stored lines. Many
// effects arrive through the event loop, so checks often sit behind processEventsUntil. Views must
// go before the objects that Services points to.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_DictionaryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SettingsPanesPlugin)

namespace panestest {
extern testsupport::SecretServiceDaemon* keyring;
}

namespace {

using testviews::DictionaryLibrary;

class Voices : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled MEMBER enabled NOTIFY changed)
    Q_PROPERTY(bool ownVoiceEnabled MEMBER enabled NOTIFY changed)
    Q_PROPERTY(QVariant ownVoiceMeetings MEMBER meetings NOTIFY changed)
    Q_PROPERTY(QString ownVoiceProblem MEMBER text NOTIFY changed)
    Q_PROPERTY(QString switchOffProblem MEMBER text NOTIFY changed)
    Q_PROPERTY(bool learningOwnVoice MEMBER enabled NOTIFY changed)
    Q_PROPERTY(int profileCount MEMBER count NOTIFY changed)
public:
    bool enabled = false;
    QVariant meetings;
    QString text;
    int count = 0;
signals:
    void changed();
};

// Warnings of the panes' own files (a missing function, a wrong property) fail the test.
QStringList paneWarnings;
QtMessageHandler previousHandler = nullptr;
// Collects everything above debug level whose text names the panes' QML path. Each message still
// goes on to the handler that was installed before, so the normal log output stays complete.
// TearDown turns a non-empty list into a test failure.
void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtDebugMsg && message.contains(QLatin1String("Veskara/SettingsPanes/"))) paneWarnings << message;
    previousHandler(type, context, message);
}

// Delegates of repeaters are not QObject children of the pane; they are found in the item tree.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, name)) return found;
    return nullptr;
}

// Names are relative to the QML module folder that show() puts in front of them. A new pane has to
// be added here to be covered by the plain load test.
const QStringList paneFiles{"TranscriptionSettingsView.qml", "TranscriptionAdvancedSection.qml",
                            "SummarySettingsView.qml",       "AIAdvancedSection.qml",
                            "TemplateSettingsView.qml",      "DictionarySettingsView.qml",
                            "ZenthModelPane.qml"};

// Gives each test its own temporary folder, settings files, library and windows. The keyring and
// app::Services are shared by the whole process, so SetUp and TearDown have to reset them.
class PanesViewTest : public ::testing::Test {
protected:
    // The tests clear and read a real Secret Service, so the suite reports a failure when no
    // daemon was provided.
    static void SetUpTestSuite() { ASSERT_NE(panestest::keyring, nullptr); }
    void SetUp() override {
        paneWarnings.clear();
        // Installed before any pane is loaded, so warnings raised while loading count too.
        previousHandler = qInstallMessageHandler(recordWarnings);
        // The keyring outlives a single test, so a key stored by an earlier one would change the
        // texts the next one expects. Both accounts are cleared under all three service names,
        // which makes six secret-tool calls.
        for (const char* account : {"soniox", "openrouter"})
            for (const char* service : {"app.kelto.veskara", "app.kelto.shared", "app.kelto.veskara.ownOnly"})
                QProcess::execute("secret-tool", {"clear", "service", service, "account", account});
        keychain = std::make_shared<storage::Keychain>(std::make_shared<platform::LibsecretBackend>());
        defaults = std::make_shared<QSettings>(dir.file("veskara.ini"), QSettings::IniFormat);
        shared = std::make_shared<QSettings>(dir.file("shared.ini"), QSettings::IniFormat);
        // zenth goes in empty and is handed to Services a few lines further down, so this call has
        // to come before the Services assignments.
        settings = testsupport::offlineSettings(keychain, defaults, shared, support::Clock::system(), {}, zenth);
        // Key fields and settings must work on the same keys object; otherwise a key saved in a
        // field would not turn the texts that depend on the settings.
        keltoui::APIKeyFieldState::useKeys(settings->keys());
        // Services gets plain pointers and owns none of these objects. They have to be in place
        // before show(), because the panes look them up while they load.
        app::Services& services = app::Services::shared();
        services.settings = settings.get();
        services.library = fixture.library.get();
        services.zenth = zenth.get();
        services.voices = &voices;
    }
    void TearDown() override {
        // The windows go first, while the settings and library their bindings read are still
        // alive. The recorder is still installed here, so a warning raised during teardown also
        // fails the test.
        views.clear();
        qInstallMessageHandler(previousHandler);
        EXPECT_TRUE(paneWarnings.isEmpty()) << paneWarnings.join('\n').toStdString();
        app::Services& services = app::Services::shared();
        // The fixture's members are destroyed after this, so the pointers are cleared to keep the
        // next user of Services from reaching dead objects.
        services.settings = services.library = services.zenth = services.voices = nullptr;
    }

    // Opens the pane in a window and engine of its own and keeps the window in views. The returned
    // root belongs to that window, so it dangles after views.clear(). A file that fails to load
    // records its QML errors as test failures and yields null. EXPECT is used because ASSERT
    // cannot return from a function that has a result.
    QQuickItem* show(const QString& file) {
        auto view = std::make_unique<QQuickView>();
        keltoui::setUpEngine(*view->engine());
        view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/SettingsPanes/") + file));
        EXPECT_EQ(view->status(), QQuickView::Ready) << file.toStdString();
        for (const auto& e : view->errors())
            ADD_FAILURE() << e.toString().toStdString();
        view->resize(660, 900);
        view->show();
        QQuickItem* root = view->rootObject();
        views.push_back(std::move(view));
        return root;
    }
    static QString text(QQuickItem* root, const char* name) {
        QObject* item = root->findChild<QObject*>(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // Reads the stored key from the keyring itself and not through the application's Keychain, so
    // it proves what was really written. It matches on the account alone and takes the first item;
    // no item gives an empty string.
    static QString secret(const char* account) {
        const auto items = testsupport::keyringItems({{"account", account}});
        return items.isEmpty() ? QString() : QString::fromUtf8(items.front().secret);
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the settings files
    // and the database objects that may use it.
    testsupport::TempDir dir;
    DictionaryLibrary fixture;
    Voices voices;
    std::shared_ptr<storage::Keychain> keychain;
    std::shared_ptr<QSettings> defaults, shared;
    std::unique_ptr<keltoui::ZenthState> zenth;
    std::unique_ptr<app::TranscriptionSettings> settings;
    // Declared last so that any window still open would be destroyed before the objects above. The
    // most recently shown pane is views.back().
    std::vector<std::unique_ptr<QQuickView>> views;
};

TEST_F(PanesViewTest, EveryPaneLoadsAsTheSettingsWindowLoadsIt) {
    for (const QString& file : paneFiles)
        ASSERT_NE(show(file), nullptr) << file.toStdString();
}

// A key stored or removed in the field reaches the Secret Service, and every text that depends on
// it turns at once, in both panes.
TEST_F(PanesViewTest, StoringAndRemovingTheKeysFlipsEveryDependentText) {
    QQuickItem* ai = show("SummarySettingsView.qml");
    QQuickItem* aiAdvanced = show("AIAdvancedSection.qml");
    QQuickItem* transcription = show("TranscriptionSettingsView.qml");
    QQuickItem* transcriptionAdvanced = show("TranscriptionAdvancedSection.qml");
    QQuickItem* relay = show("ZenthModelPane.qml");
    // The relay's model section: usable with its footer, and shown but not usable under an own key.
    const auto relayFooter = [&] {
        QQuickItem* footer = findItem(relay, "relayFooter");
        return footer && footer->isVisible() ? footer->property("text").toString() : QStringLiteral("<none>");
    };
    // Starting state with no key stored: everything runs through the relay, and its section can be
    // used.
    EXPECT_EQ(relayFooter(), "Gilt für Zusammenfassung und Fragen, in tarnello. fürs Glätten.");
    EXPECT_TRUE(relay->isEnabled());
    EXPECT_EQ(text(ai, "relayValue"), "läuft über Zenth");
    EXPECT_EQ(text(transcription, "relayValue"), "läuft über Zenth");
    EXPECT_TRUE(text(transcription, "liveDataFlow").startsWith("Mit tarnello. & veskara_ ZENTH"));
    EXPECT_FALSE(aiAdvanced->property("showsAdvanced").toBool()) << "no key: Erweitert starts closed";
    EXPECT_TRUE(text(aiAdvanced, "advancedText").startsWith("Mit tarnello. & veskara_ ZENTH"));

    // Each key is entered in the advanced section that holds its field: OpenRouter under the AI
    // pane, Soniox under the transcription pane.
    for (auto [root, account] : {std::pair{aiAdvanced, "openrouter"}, std::pair{transcriptionAdvanced, "soniox"}}) {
        QObject* field = root->findChild<QObject*>(account == QLatin1String("soniox") ? "sonioxKey" : "openRouterKey");
        ASSERT_NE(field, nullptr);
        // The field's own state object is driven directly, setting the draft and then saving,
        // which takes the path behind the field without simulating typing.
        QObject* state = field->property("keyState").value<QObject*>();
        state->setProperty("draft", QStringLiteral("sk-%1-stored").arg(account));
        QMetaObject::invokeMethod(state, "save");
        // The write arrives in the keyring through the event loop, so the test waits for any value
        // first and compares it afterwards. For openrouter the expected value is
        // "sk-openrouter-stored".
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return !secret(account).isEmpty(); }, 60000));
        EXPECT_EQ(secret(account), QStringLiteral("sk-%1-stored").arg(account));
    }
    // Waits for one text only. The ones below are compared without a further wait, so they must
    // have turned by the same moment.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return text(ai, "relayValue") == "dein Schlüssel hat Vorrang"; }));
    EXPECT_EQ(text(transcription, "relayValue"), "dein Schlüssel hat Vorrang");
    EXPECT_EQ(text(transcription, "liveDataFlow"),
              "Audio geht an Soniox in den USA (stt-rt.soniox.com). Echtzeit-Audio wird nicht gespeichert.");
    EXPECT_TRUE(text(aiAdvanced, "advancedText").startsWith("Das Transkript geht an OpenRouter"));
    EXPECT_EQ(relayFooter(), "Dein eigener OpenRouter-Schlüssel hat Vorrang. Dann gilt das Modell oben.");
    // With an own key the section stays on screen but is disabled, so both properties are checked.
    EXPECT_FALSE(relay->isEnabled());
    EXPECT_TRUE(relay->isVisible());

    // Shown again, the blocks open by themselves.
    views.clear();
    EXPECT_TRUE(show("AIAdvancedSection.qml")->property("showsAdvanced").toBool());
    // The root was consumed by the expectation above, so it is fetched again from the window shown
    // last.
    aiAdvanced = views.back()->rootObject();
    ai = show("SummarySettingsView.qml");
    relay = show("ZenthModelPane.qml");
    EXPECT_FALSE(relay->isEnabled());
    // Only the OpenRouter key is removed. The Soniox key stays stored, which is why no
    // transcription text is expected to turn back here.
    QObject* state = aiAdvanced->findChild<QObject*>("openRouterKey")->property("keyState").value<QObject*>();
    QMetaObject::invokeMethod(state, "remove");
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return text(ai, "relayValue") == "läuft über Zenth"; }, 60000));
    EXPECT_TRUE(text(aiAdvanced, "advancedText").startsWith("Mit tarnello. & veskara_ ZENTH"));
    EXPECT_TRUE(relay->isEnabled());
    EXPECT_EQ(relayFooter(), "Gilt für Zusammenfassung und Fragen, in tarnello. fürs Glätten.");
    // Checked without waiting: once the text has turned back, the key must already be gone from
    // the keyring.
    EXPECT_TRUE(secret("openrouter").isEmpty());
}

TEST_F(PanesViewTest, RowsFollowTheTwoProvidersAsTheirTableSays) {
    QQuickItem* pane = show("TranscriptionSettingsView.qml");
    QObject* state = pane->findChild<QObject*>("transcriptionState");
    QObject* localModels = pane->findChild<QObject*>("localModels");
    QQuickItem* apple = qobject_cast<QQuickItem*>(pane->findChild<QObject*>("appleLine"));
    ASSERT_TRUE(state && localModels && apple);
    // One row per provider pair with what the pane should show. The Apple line follows a live
    // provider of "apple", the model rows appear when either side is "local", and the region
    // choice when either side is "soniox". For example, "apple" with "local" shows the line and
    // the model rows but no region.
    struct Case {
        const char* live;
        const char* batch;
        bool appleLine, modelRows, region;
    };
    const Case cases[] = {{"soniox", "soniox", false, false, true}, {"soniox", "local", false, true, true},
                          {"local", "soniox", false, true, true},   {"local", "local", false, true, false},
                          {"apple", "soniox", true, false, true},   {"apple", "local", true, true, false}};
    // The same open pane is switched through all six pairs without running the event loop, so its
    // bindings must follow the setters directly. The pair's name is attached to each check to show
    // which row failed.
    for (const Case& c : cases) {
        settings->setLiveProviderText(c.live);
        settings->setBatchProviderText(c.batch);
        const std::string name = std::string(c.live) + "/" + c.batch;
        // Visibility is read from the line's parent, the row that contains it.
        EXPECT_EQ(apple->parentItem()->isVisible(), c.appleLine) << name;
        EXPECT_EQ(localModels->property("active").toBool(), c.modelRows) << name;
        EXPECT_EQ(!state->property("onlyLocal").toBool(), c.region) << name;
    }
    // Relies on the last pair of the table, "apple" with "local", where neither side sends audio
    // away. Reordering the cases would break this check.
    EXPECT_EQ(text(pane, "liveDataFlow"), "Bleibt auf diesem Computer. Nichts wird übertragen.");
    // The batch side needs Soniox again before its line can name a region.
    settings->setBatchProviderText("soniox");
    settings->setSonioxEU(true);
    EXPECT_TRUE(text(pane, "batchLine").contains("in der EU"));
    settings->setSonioxEU(false);
    EXPECT_TRUE(text(pane, "batchLine").contains("in den USA"));
}

// The PocketSphinx line names the languages it has models for here and, without German, where a
// German meeting is written down on this computer.
TEST_F(PanesViewTest, ThePocketSphinxLineSaysWhatItRecognisesHere) {
    struct Case {
        QStringList locales;
        QString line;
    };
    const Case cases[] = {
        {{"en-US"},
         "PocketSphinx erkennt hier Englisch, ohne Sprechertrennung. Auf Deutsch schreibt „Nemotron (lokal)“ auf "
         "diesem Computer mit, mit dem mehrsprachigen Modell."},
        {{"de-DE", "en-US"}, "PocketSphinx erkennt hier Deutsch und Englisch, ohne Sprechertrennung."},
        {{}, "PocketSphinx hat auf diesem Computer kein Sprachmodell. Auf Deutsch schreibt „Nemotron (lokal)“ mit, "
             "mit dem mehrsprachigen Modell."},
    };
    for (const Case& c : cases) {
        app::TranscriptionSettings::Engines engines;
        // The list is copied into the lambda, so the engines do not depend on the loop's case
        // object.
        engines.appleLocales = [locales = c.locales] { return locales; };
        // Declared before own so that it is destroyed after it.
        std::unique_ptr<keltoui::ZenthState> ownZenth;
        auto own = testsupport::offlineSettings(keychain, defaults, shared, support::Clock::system(), engines, ownZenth);
        // The pane reads its settings from Services while loading, so the swap has to happen
        // before show(). The keychain and the settings files stay those of the fixture.
        app::Services::shared().settings = own.get();
        own->setLiveProviderText("apple");
        QQuickItem* pane = show("TranscriptionSettingsView.qml");
        EXPECT_EQ(text(pane, "appleLine"), c.line) << c.locales.join(',').toStdString();
        // Order matters: the window goes while own is still alive, and Services points back to the
        // fixture's settings before own is destroyed at the end of the round.
        views.clear();
        app::Services::shared().settings = settings.get();
    }
}

// The sibling application (a second process) writes a term into the shared dictionary; the share
// pulls it into the library, and the open pane lists it without any action of its own.
TEST_F(PanesViewTest, ATermWrittenByTheSiblingShowsInTheOpenPane) {
    auto share = app::DictionaryShare::open(fixture.views.database, defaults, dir.file("kelto/dictionary.sqlite"));
    ASSERT_TRUE(share);
    // Lets the pull begun by opening the share finish, so the empty count below is a settled state
    // and the later change can only come from the sibling's row.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !share->sync().isPulling(); }, 60000));
    QQuickItem* pane = show("DictionarySettingsView.qml");
    EXPECT_EQ(text(pane, "count"), "0 Begriffe");
    QProcess sibling;
    // The arguments after the file are the row's id, the term and a JSON list of the misheard
    // spellings it replaces.
    sibling.start("python3", {VESKARA_TEST_SOURCE_DIR "/storage/shared_dictionary_sibling.py", "put",
                              dir.file("kelto/dictionary.sqlite"), "00000000-0000-4000-8000-000000000051",
                              "Kubernetes", R"(["kuber netis"])"});
    ASSERT_TRUE(sibling.waitForFinished(60000));
    ASSERT_EQ(sibling.exitCode(), 0) << sibling.readAllStandardError().toStdString();
    // The test asks the share to pull; the pane itself is not touched and has to notice the change
    // in the library.
    share->sync().pull();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return text(pane, "count") == "1 Begriff"; }, 60000))
        << text(pane, "count").toStdString();
    // The term sits in a list row, so it is looked up in the item tree.
    QQuickItem* term = findItem(pane, "term");
    ASSERT_NE(term, nullptr);
    EXPECT_EQ(term->property("text").toString(), "Kubernetes");
}

// A term the sibling wrote corrects the library and can be taken back from its row; a row the
// sibling broke is not applied and is said where the pane shows its problems. Both appearances are
// grabbed for a look (dictionary-pane-light.png, dictionary-pane-dark.png beside the test).
TEST_F(PanesViewTest, APulledTermCanBeTakenBackAndARefusedRowIsSaid) {
    const QString meeting = fixture.addMeeting(QStringLiteral("Planung"));
    // The line is stored before the term exists, so the pull has to correct text that is already
    // in the library.
    fixture.addLine(meeting, QStringLiteral("der kuber netis läuft"));
    const QString file = dir.file("kelto/dictionary.sqlite");
    auto share = app::DictionaryShare::open(fixture.views.database, defaults, file);
    ASSERT_TRUE(share);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !share->sync().isPulling(); }, 60000));
    // The first row is valid. The second has an empty term with common words as its spellings, so
    // applying it would damage ordinary text.
    for (const QStringList& row : {QStringList{"00000000-0000-4000-8000-000000000051", "Kubernetes", R"(["kuber netis"])"},
                                   QStringList{"00000000-0000-4000-8000-000000000052", "", R"(["wir","den","und"])"}}) {
        QProcess sibling;
        sibling.start("python3", QStringList{VESKARA_TEST_SOURCE_DIR "/storage/shared_dictionary_sibling.py", "put", file} + row);
        ASSERT_TRUE(sibling.waitForFinished(60000));
        ASSERT_EQ(sibling.exitCode(), 0) << sibling.readAllStandardError().toStdString();
    }
    share->sync().pull();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !share->sync().isPulling(); }, 60000));
    // "kuber netis" has become "Kubernetes", and the rest of the line is unchanged.
    EXPECT_EQ(fixture.storedLines(meeting), "der Kubernetes läuft");
    QQuickItem* pane = show("DictionarySettingsView.qml");
    // Two rows were written but one term is counted, because the refused one never enters the
    // library.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return text(pane, "count") == "1 Begriff"; }, 60000));
    EXPECT_TRUE(text(pane, "problem").contains("aus dem gemeinsamen Wörterbuch übergangen: der Begriff ist leer."))
        << text(pane, "problem").toStdString();
    QQuickItem* revert = findItem(pane, "revert");
    ASSERT_NE(revert, nullptr);
    EXPECT_TRUE(revert->isVisible());
    QQuickView& view = *views.back();
    for (const bool dark : {false, true}) {
        keltoui::Tokens::shared().apply(dark ? keltoui::Appearance::dark : keltoui::Appearance::light);
        view.setColor(keltoui::Tokens::shared().paper());
        // The condition is never true, so this simply runs the event loop for the full 300 ms and
        // lets the new colours be painted before the grab.
        testsupport::processEventsUntil([] { return false; }, 300);
        view.grabWindow().save(QStringLiteral("dictionary-pane-%1.png").arg(dark ? "dark" : "light"));
    }
    // The tokens are shared by the whole process, so the light appearance is restored for whatever
    // runs next.
    keltoui::Tokens::shared().apply(keltoui::Appearance::light);
    // Emits the button's clicked signal, which runs its handler without needing a mouse position.
    QMetaObject::invokeMethod(revert, "clicked");
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return fixture.storedLines(meeting) == "der kuber netis läuft"; }, 60000))
        << fixture.storedLines(meeting).toStdString();
    // The button is expected to remain in the row and only become hidden, so it is looked up anew
    // on each try.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return !findItem(pane, "revert")->isVisible(); }, 60000));
}

// A search result on the EU switch opens the collapsed block that holds it.
TEST_F(PanesViewTest, ASearchJumpIntoErweitertOpensIt) {
    QQuickItem* block = show("TranscriptionAdvancedSection.qml");
    // SetUp has removed the keys, so the block starts closed. Without this check the jump could
    // pass without having opened anything.
    ASSERT_FALSE(block->property("showsAdvanced").toBool());
    keltoui::SettingsHighlight::shared().flash(QStringLiteral("transcription.sonioxEU"));
    // The highlight is a shared object the block listens to; the block opens on its own, so the
    // test waits for the property instead of setting it.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return block->property("showsAdvanced").toBool(); }));
    EXPECT_TRUE(findItem(block, "sonioxEU")->isVisible());
}

// In the overlay, not under the pane.
QQuickItem* overlayItem(QQuickView& view, const QString& name) {
    // The search starts at the window's content item, because a popup's items hang in the overlay
    // beside the pane's root and not below it.
    return findItem(view.contentItem(), name);
}

// "Ändern …" opens the picker over the gateway's list (the stand-in behind the loopback switch);
// picking a row stores the model and the row shows its readable name.
TEST_F(PanesViewTest, ThePickerOpensOverTheGatewaysListAndStoresThePick) {
    testsupport::ChatService chat;
    QString error;
    ASSERT_TRUE(chat.start(&error)) << error.toStdString();
    // Two models in the shape of the gateway's answer; their order gives the row numbers used for
    // picking.
    chat.setModels({{"data", QJsonArray{QJsonObject{{"id", "anthropic/claude-haiku-5.5"}, {"name", "Claude Haiku"}},
                                        QJsonObject{{"id", "z-ai/glm-4.5"}, {"name", "GLM"}}}}});
    // Written to the default QSettings and not to the fixture's temporary files, so it would
    // outlast the test. The address is therefore removed again at the end.
    QSettings().setValue(intelligence::AIGateway::baseKey, chat.base().toString());
    QSettings().setValue(QStringLiteral("HalvorexAPIAllowLoopback"), true);
    QQuickItem* pane = show("SummarySettingsView.qml");
    EXPECT_EQ(text(pane, "modelName"), "GPT-6 Luna");
    QMetaObject::invokeMethod(findItem(pane, "changeModel"), "clicked");
    QQuickView& view = *views.back();
    // The list is filled by a request to the local service, so the wait is for both entries and
    // not just for the sheet to appear.
    ASSERT_TRUE(testsupport::processEventsUntil([&] {
        QQuickItem* list = overlayItem(view, "models");
        return list && list->property("count").toInt() == 2;
    }, 60000));
    // The sheet is searched among QObjects because a popup is not itself an item, so findItem
    // would not see it. If several carry the name, the last one wins.
    QObject* sheet = nullptr;
    for (QObject* object : view.contentItem()->findChildren<QObject*>())
        if (object->objectName() == QLatin1String("modelPicker")) sheet = object;
    ASSERT_NE(sheet, nullptr);
    QObject* picker = sheet->property("picker").value<QObject*>();
    // Row 1 is the second entry, "z-ai/glm-4.5"; counting starts at zero.
    QMetaObject::invokeMethod(picker, "pick", Q_ARG(int, 1));
    EXPECT_EQ(settings->summaryModel(), "z-ai/glm-4.5");
    // The service calls this model "GLM", yet the row shows "GLM-4.5", so the readable name does
    // not come from the list's name field.
    EXPECT_EQ(text(pane, "modelName"), "GLM-4.5");
    // The loader turning inactive is the sign that the sheet has closed after the pick.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !pane->findChild<QObject*>("pickerLoader")->property("active").toBool(); }));
    QSettings().remove(intelligence::AIGateway::baseKey);
}

// The editor sheet stays open with the edit and the failure when the library refuses the save.
TEST_F(PanesViewTest, ARefusedTemplateSaveKeepsTheSheetOpen) {
    QQuickItem* pane = show("TemplateSettingsView.qml");
    QObject* templates = pane->findChild<QObject*>("templatesState");
    ASSERT_NE(templates, nullptr);
    // Opens the first template, which the library must already contain. The editor object exists
    // only after this call, so it is fetched afterwards.
    QMetaObject::invokeMethod(templates, "edit", Q_ARG(int, 0));
    QObject* editor = templates->property("editor").value<QObject*>();
    ASSERT_NE(editor, nullptr);
    editor->setProperty("name", QStringLiteral("Umbenannt"));
    // The trigger aborts every update of the template table, which makes the database itself
    // refuse the save. It is added after the editor has opened, so only the save runs into it.
    fixture.sqlite(QStringLiteral("CREATE TRIGGER refuseTemplate BEFORE UPDATE ON template BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QMetaObject::invokeMethod(editor, "save");
    QQuickView& view = *views.back();
    QQuickItem* saveError = overlayItem(view, "saveError");
    ASSERT_NE(saveError, nullptr) << "the sheet is still there";
    EXPECT_TRUE(saveError->isVisible());
    // The unsaved name is still in the field, so the user can try again without typing it anew.
    EXPECT_EQ(overlayItem(view, "name")->property("text").toString(), "Umbenannt");
    // The failure is also shown in the pane behind the sheet.
    EXPECT_TRUE(findItem(pane, "error")->isVisible());
}

} // namespace

#include "PanesViewTest.moc"
