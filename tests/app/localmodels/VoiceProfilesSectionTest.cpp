// The voice profiles section of the transcription area, loaded as the settings window loads it,
// over a stand-in for voice recognition that records what the section asks of it.
#include "App/Sources/Startup/Services.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <gtest/gtest.h>

// Keeps the statically linked plugins in the program; without them the section's imports are not
// found at run time.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)

namespace {

// The section sees these properties by name. For MEMBER properties moc generates a setter that
// emits changed() when QML or setProperty() writes a new value; a direct write in C++ emits
// nothing. One signal serves them all, so any change makes the bindings on every property run
// again.
class FakeVoices : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled MEMBER enabled NOTIFY changed)
    Q_PROPERTY(bool ownVoiceEnabled MEMBER ownVoiceEnabled NOTIFY changed)
    Q_PROPERTY(QVariant ownVoiceMeetings MEMBER ownVoiceMeetings NOTIFY changed)
    Q_PROPERTY(QString ownVoiceProblem MEMBER ownVoiceProblem NOTIFY changed)
    Q_PROPERTY(bool learningOwnVoice MEMBER learningOwnVoice NOTIFY changed)
    Q_PROPERTY(int profileCount MEMBER profileCount NOTIFY changed)
    Q_PROPERTY(QString switchOffProblem MEMBER switchOffProblem NOTIFY changed)

public:
    QString switchOffProblem;
    bool enabled = false;
    bool ownVoiceEnabled = false;
    // Starts as an invalid QVariant, which QML reads as undefined: no number yet, as distinct from
    // zero.
    QVariant ownVoiceMeetings;
    QString ownVoiceProblem;
    bool learningOwnVoice = false;
    int profileCount = 3;
    QStringList calls;

    Q_INVOKABLE void switchOff() {
        calls << "switchOff";
        // Written past the generated setter, so the signal has to be emitted by hand or the switch
        // would stay on.
        enabled = false;
        emit changed();
    }
    // Learning and deleting are only logged. They change no status, so a test sets the status it
    // wants with set().
    Q_INVOKABLE void learnOwnVoice() { calls << "learn"; }
    Q_INVOKABLE void deleteOwnVoice() { calls << "delete"; }
    void set(const char* name, const QVariant& value) {
        // The name must be one of the declared properties. For an unknown name Qt would create a
        // dynamic property, and the section would show no change.
        setProperty(name, value);
        emit changed();
    }

signals:
    void changed();
};

class VoiceProfilesSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before setSource(), because the section's bindings look for the voices as soon as
        // it is loaded.
        app::Services::shared().voices = &voices;
        keltoui::setUpEngine(*view.engine());
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/VoiceProfilesSection.qml")));
        ASSERT_EQ(view.status(), QQuickView::Ready);
        view.resize(620, 400);
        view.show();
    }
    // The services are shared by the whole process and hold a plain pointer to this fixture's
    // member, which is gone after the test.
    void TearDown() override { app::Services::shared().voices = nullptr; }

    // Null when nothing has that name, which is why the tests assert the result before using it.
    QQuickItem* item(const char* name) { return view.rootObject()->findChild<QQuickItem*>(name); }
    // The dialogs live in the window's overlay, not under the section.
    QObject* dialog(const char* name) {
        for (QObject* object : view.contentItem()->findChildren<QObject*>())
            if (object->objectName() == QLatin1String(name)) return object;
        return nullptr;
    }
    // Finds a button by its visible text. The label inside a button can carry the same text, so
    // the object must also have a clicked() signal. The signal is emitted directly, with no mouse
    // event. A fatal failure here leaves this function, not the calling test.
    void press(const char* dialogName, const QString& text) {
        QObject* box = dialog(dialogName);
        ASSERT_NE(box, nullptr);
        for (QObject* button : box->findChildren<QObject*>())
            if (button->property("text").toString() == text && button->metaObject()->indexOfSignal("clicked()") >= 0) {
                QMetaObject::invokeMethod(button, "clicked");
                return;
            }
        FAIL() << "no button " << text.toStdString();
    }
    // Expects the dialog to exist, open or closed; the result of the search is dereferenced.
    bool shown(const char* dialogName) { return dialog(dialogName)->property("visible").toBool(); }

    // Declared before the view so that it outlives it: the loaded section is still bound to it
    // while the view is destroyed.
    FakeVoices voices;
    QQuickView view;
};

TEST_F(VoiceProfilesSectionTest, RecognitionChangesOnlyAfterTheQuestionInBothDirections) {
    QQuickItem* toggle = item("voicesSwitch");
    ASSERT_NE(toggle, nullptr);
    // Calls the switch's own method by name, as a user's press would change it. The question must
    // be open as soon as the call returns, since no event loop runs in between.
    QMetaObject::invokeMethod(toggle, "flip");
    EXPECT_TRUE(shown("askOn"));
    EXPECT_FALSE(voices.enabled);
    EXPECT_FALSE(toggle->property("checked").toBool()) << "the switch snaps back while asked";
    press("askOn", "Abbrechen");
    EXPECT_FALSE(shown("askOn"));
    EXPECT_FALSE(voices.enabled);

    QMetaObject::invokeMethod(toggle, "flip");
    press("askOn", "Einschalten");
    EXPECT_TRUE(voices.enabled);
    EXPECT_TRUE(toggle->property("checked").toBool());

    QMetaObject::invokeMethod(toggle, "flip");
    EXPECT_TRUE(shown("askOff"));
    EXPECT_TRUE(voices.enabled);
    press("askOff", "Ausschalten und alle löschen");
    // One entry after the whole round: switching on writes the property without a call, and
    // cancelling asks for nothing.
    EXPECT_EQ(voices.calls, QStringList{"switchOff"});
    EXPECT_FALSE(voices.enabled);
    EXPECT_FALSE(toggle->property("checked").toBool());
}

TEST_F(VoiceProfilesSectionTest, OwnVoiceIsStoredThenLearnedOrDeletedAndItsStatusFollows) {
    QQuickItem* toggle = item("ownVoiceSwitch");
    ASSERT_NE(toggle, nullptr);
    QMetaObject::invokeMethod(toggle, "flip");
    EXPECT_TRUE(voices.ownVoiceEnabled);
    QMetaObject::invokeMethod(toggle, "flip");
    EXPECT_FALSE(voices.ownVoiceEnabled);
    EXPECT_EQ(voices.calls, (QStringList{"learn", "delete"}));

    QQuickItem* status = item("ownVoiceStatus");
    ASSERT_NE(status, nullptr);
    const auto line = [&] { return status->property("text").toString(); };
    // The values pile up, so the three checks also fix their rank. The problem wins while the
    // count of 4 is still set, and learning wins while both are.
    voices.set("ownVoiceMeetings", 4);
    EXPECT_EQ(line(), "Hinterlegt, aus 4 Meeting(s)");
    voices.set("ownVoiceProblem", "Kein Online-Meeting mit Audio gefunden. Nach dem nächsten Online-Meeting geht es.");
    EXPECT_EQ(line(), "Kein Online-Meeting mit Audio gefunden. Nach dem nächsten Online-Meeting geht es.");
    voices.set("learningOwnVoice", true);
    EXPECT_EQ(line(), "Wird aus deinen letzten Online-Meetings gelernt …");
}

// Profiles left behind by switching off are said under the switch, not hidden behind "Aus.".
TEST_F(VoiceProfilesSectionTest, ProfilesLeftBehindAreSaidInsteadOfOff) {
    QQuickItem* text = item("voicesText");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->property("text").toString().startsWith("Aus."));
    // Recognition is still off here, so the problem takes the place of "Aus.".
    voices.set("switchOffProblem", "2 Stimmprofile konnten nicht gelöscht werden. Sie sind noch auf diesem Computer.");
    EXPECT_EQ(text->property("text").toString(),
              "2 Stimmprofile konnten nicht gelöscht werden. Sie sind noch auf diesem Computer.");
    voices.set("enabled", true);
    EXPECT_TRUE(text->property("text").toString().startsWith("3 Stimmprofile"));
}

} // namespace

int main(int argc, char** argv) {
    // Without the declared environment the run ends with a failure before any window or test
    // starts.
    if (!testsupport::declaredEnvironmentArrived()) return 1;
    // Offscreen also when CTest lists the tests (its listing run has no environment of ours).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Reads the platform when constructed, so the variable has to be set above.
    QGuiApplication application(argc, argv);
    keltoui::startUp(keltoui::Brand::veskara());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "VoiceProfilesSectionTest.moc"
