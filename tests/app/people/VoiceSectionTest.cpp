// The voice block of a person's page as the user meets it on the people page: real voice
// recognition over a real library, voice prints from the on-device engine on the scripted speech
// toolkit, samples played on a private PulseAudio server. What reaches the output is recorded from
// the null sink's monitor with parecord and measured by sox; what is stored is read back with the
// sqlite3 program.
#include "App/Sources/VoiceRecognition/VoiceRecognition.h"
#include "AudioCapture/CAFWriter.h"
#include "AudioTools.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Shell/AppShell.h"
#include "PeopleLibrary.h"
#include "Scripted.h"
#include "Sql/Record.h"
#include "TestEnvironment.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_PeoplePlugin)

namespace {

using audiocapture::TrackKind;

// 16 kHz mono samples of a sine at `frequency`.
std::vector<std::int16_t> tone(double frequency, double seconds) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * frequency * double(i) / 16000.0));
    return samples;
}

// What sox says about a recording once the silence at both ends is cut off: how long the sound
// lasts and its rough frequency. No sound at all gives a length of 0.
struct Heard {
    double seconds = 0;
    double frequency = 0;
};
Heard measure(const QString& wav) {
    const auto result = testsupport::run(
        QStringLiteral("sox"), {wav, "-n", "silence", "1", "0.02", "2%", "reverse", "silence", "1", "0.02", "2%",
                                "reverse", "stat"});
    const QString text = QString::fromUtf8(result.err);
    const auto number = [&](const char* name) {
        const auto match =
            QRegularExpression(QStringLiteral("%1:\\s*(-?[0-9.]+)").arg(QLatin1String(name))).match(text);
        return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
    };
    return {number("Length \\(seconds\\)"), number("Rough\\s+frequency")};
}

class VoiceSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString tool = audiotest::missing({"pulseaudio", "pactl", "parecord", "sox", "sqlite3"});
            !tool.isEmpty())
            GTEST_SKIP() << tool.toStdString() << " is not installed";
        QString error;
        ASSERT_TRUE(server.start({QStringLiteral("module-null-sink sink_name=speakers rate=48000")}, &error))
            << error.toStdString();
        // One voice for the whole of every track: its prints are this embedding.
        toolkit.diarization.segments = {{QStringLiteral("c0"), 0.0f, 60.0f}};
        toolkit.diarization.chunks = {{QStringLiteral("c0"), 0, 0, 0.0, 60.0, {0.6f, 0.8f, 0.0f}}};
        defaults->setValue(QStringLiteral("voiceProfilesEnabled"), true);
        VoiceRecognition::Services services;
        services.printer = [this](const QString& file, auto turns, double minimum) {
            return engine->voicePrints(file, std::move(turns), minimum);
        };
        services.clock = &support::Clock::system(); // the sample is cut in real time
        services.defaults = defaults;
        voices = std::make_unique<VoiceRecognition>(lib.views.database, lib.views.store(), services);
    }
    void TearDown() override {
        if (parecord.state() != QProcess::NotRunning) stopListening();
        view.reset();
        voices.reset();
    }

    // A person who spoke on the other side of an online meeting: a short turn at 1-3 s and the
    // longest one at 8-28 s. The track is 440 Hz up to 8 s, then `frequency` up to 40 s.
    QString person(const QString& name, double frequency) {
        const QString contact = lib.addContact(name);
        const QUuid meeting(lib.addMeetingWith(contact, QStringLiteral("Abstimmung"), 60));
        const QUuid speaker = QUuid::createUuid();
        lib.views.database->writer().write([&](sql::Connection& db) {
            db.execute(QStringLiteral("INSERT INTO speaker (id, meetingId, trackKind, label, contactId) "
                                      "VALUES (?, ?, 'system', '1', ?)"),
                       sql::args(speaker, meeting, QUuid(contact)));
            for (const auto& [start, end] : {std::pair{1000, 3000}, std::pair{8000, 28000}})
                db.execute(QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, "
                                          "endMs, text, source, isEcho) VALUES (?, ?, 'system', ?, ?, ?, 'hallo', "
                                          "'batch', 0)"),
                           sql::args(QUuid::createUuid(), meeting, speaker, start, end));
        });
        const audiocapture::RecordingStore store = lib.views.store();
        store.createFolder(meeting);
        audiocapture::CAFWriter track(store.fileURL(meeting, TrackKind::system));
        track.append(tone(440, 8));
        track.append(tone(frequency, 32));
        track.finish();
        lib.settle();
        return contact;
    }

    void show(const QString& contact) {
        lib.selectPerson(contact);
        if (!view) {
            view = std::make_unique<QQuickView>();
            keltoui::setUpEngine(*view->engine());
            view->setResizeMode(QQuickView::SizeRootObjectToView);
            view->setInitialProperties({{QStringLiteral("library"), QVariant::fromValue<QObject*>(&lib.model)},
                                        {QStringLiteral("voices"), QVariant::fromValue<QObject*>(voices.get())}});
            view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/People/PeopleView.qml")));
            ASSERT_EQ(view->status(), QQuickView::Ready);
            view->resize(1000, 700);
            view->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        }
        const QString name = lib.contact(contact).value(QStringLiteral("name")).toString();
        ASSERT_TRUE(until([&] { return text("personTitle") == name; })) << name.toStdString();
    }

    // The visible item (popups included) with that object name, through the window's item tree.
    QQuickItem* visible(const char* name) {
        std::function<QQuickItem*(QQuickItem*)> find = [&](QQuickItem* item) -> QQuickItem* {
            if (!item || !item->isVisible()) return nullptr;
            if (item->objectName() == QLatin1String(name)) return item;
            for (QQuickItem* child : item->childItems())
                if (QQuickItem* found = find(child)) return found;
            return nullptr;
        };
        return view ? find(view->contentItem()) : nullptr;
    }
    QString text(const char* name) {
        QQuickItem* item = visible(name);
        return item ? item->property("text").toString() : QString();
    }
    // A mouse click in the middle of the visible button.
    void click(const char* name) {
        QQuickItem* button = nullptr;
        ASSERT_TRUE(until([&] { return (button = visible(name)) != nullptr && button->isEnabled(); }))
            << "no button " << name;
        const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
        lib.settle();
    }
    template <class F> bool until(F&& done, int ms = 60000) {
        return testsupport::processEventsUntil(std::forward<F>(done), ms);
    }

    // Records what the output plays until stopListening().
    void listen() {
        QFile::remove(heardFile);
        parecord.start(QStringLiteral("parecord"),
                       {QStringLiteral("--device=speakers.monitor"), QStringLiteral("--file-format=wav"),
                        QStringLiteral("--format=s16le"), QStringLiteral("--rate=16000"),
                        QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20"), heardFile});
        ASSERT_TRUE(parecord.waitForStarted(60'000));
        // The output runs and its silence arrives before any sound starts: a null sink fresh from
        // its start sleeps through a long first block, and a sample started then would be cut.
        ASSERT_TRUE(until([&] { return QFileInfo(heardFile).size() > 44 + 16000 * 2 * 3 / 10; }));
    }
    Heard stopListening() {
        parecord.terminate();
        EXPECT_TRUE(parecord.waitForFinished(60'000));
        return measure(heardFile);
    }
    bool streamGone() {
        return until([&] {
            return server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                .isEmpty();
        });
    }
    // Keeps the event loop running for `ms` (the sound goes on meanwhile).
    void pass(int ms) {
        QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QString sqlite(const QString& query) {
        const QString file = QDir(lib.views.dataFolder()).filePath(QStringLiteral("veskara.sqlite"));
        return QString::fromUtf8(testsupport::run(QStringLiteral("sqlite3"), {"-readonly", file, query}).out).trimmed();
    }
    static QString hex(const QString& id) { return QString(id).remove(QLatin1Char('-')).toUpper(); }

    audiotest::PulseServer server;
    testsupport::TempDir dir;
    QString heardFile = dir.file(QStringLiteral("heard.wav"));
    QProcess parecord;
    PeopleLibrary lib;
    scripted::Script toolkit;
    std::shared_ptr<localtranscription::LocalSpeechEngine> engine =
        std::make_shared<localtranscription::LocalSpeechEngine>(std::make_shared<scripted::Toolkit>(toolkit));
    std::shared_ptr<QSettings> defaults =
        std::make_shared<QSettings>(dir.file(QStringLiteral("defaults.ini")), QSettings::IniFormat);
    std::unique_ptr<app::VoiceRecognition> voices;
    std::unique_ptr<QQuickView> view;
    using VoiceRecognition = app::VoiceRecognition;
};

TEST_F(VoiceSectionTest, ListeningPlaysSixSecondsOfTheLongestTurn) {
    show(person(QStringLiteral("Anna Berg"), 1000));
    ASSERT_EQ(text("voicePlay"), "Anhören");
    listen();
    click("voicePlay");
    EXPECT_EQ(text("voicePlay"), "Stopp");
    // The turn is 20 s long; the sample ends on its own.
    ASSERT_TRUE(until([&] { return !voices->playing(); }));
    EXPECT_EQ(text("voicePlay"), "Anhören");
    EXPECT_TRUE(streamGone());
    pass(1500); // anything still playing after the end would be recorded
    const Heard heard = stopListening();
    // About six seconds, never the rest of the turn; a little slack for a loaded machine.
    EXPECT_GT(heard.seconds, 5.0);
    EXPECT_LT(heard.seconds, 6.5);
    // From the longest turn (8 s on, 1 kHz), not the first one (440 Hz).
    EXPECT_NEAR(heard.frequency, 1000, 100);
}

TEST_F(VoiceSectionTest, ShowingAnotherPersonStopsTheSample) {
    const QString anna = person(QStringLiteral("Anna Berg"), 1000);
    const QString bert = person(QStringLiteral("Bert Kühn"), 700);
    show(anna);
    listen();
    click("voicePlay");
    ASSERT_TRUE(until([&] {
        return !server.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")})
                    .isEmpty();
    }));
    pass(1000);
    show(bert);
    // The page goes with its person, and the sample with it.
    EXPECT_TRUE(until([&] { return !voices->playing(); }, 5000));
    EXPECT_TRUE(streamGone());
    EXPECT_EQ(text("voicePlay"), "Anhören");
    pass(7000); // longer than the sample would have lasted
    const Heard heard = stopListening();
    EXPECT_GT(heard.seconds, 0.3) << "the sample played before the switch";
    EXPECT_LT(heard.seconds, 3.5) << "and stopped with it";
}

TEST_F(VoiceSectionTest, ConsentStoresTheVoiceAndDeletingRemovesIt) {
    const QString anna = person(QStringLiteral("Anna Berg"), 1000);
    show(anna);
    EXPECT_EQ(text("voiceLabel"), "Kein Profil");
    // The newest sample's prints are computed after the page opened.
    click("voiceLearn");
    ASSERT_TRUE(until([&] { return visible("confirmVoiceLearn") != nullptr; }));
    QQuickItem* consent = visible("confirmVoiceLearn");
    ASSERT_NE(consent, nullptr);
    bool titled = false;
    for (QObject* object = consent; object; object = object->parent())
        if (object->property("title").toString() == QLatin1String("Hat Anna Berg zugestimmt?")) titled = true;
    EXPECT_TRUE(titled);

    // "Abbrechen" stores nothing.
    QQuickItem* cancel = nullptr;
    for (QQuickItem* sibling : consent->parentItem()->childItems())
        if (sibling->property("text").toString() == QLatin1String("Abbrechen")) cancel = sibling;
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(view.get(), Qt::LeftButton, {},
                      cancel->mapToScene(QPointF(cancel->width() / 2, cancel->height() / 2)).toPoint());
    ASSERT_TRUE(until([&] { return visible("confirmVoiceLearn") == nullptr; }));
    EXPECT_EQ(sqlite("SELECT count(*) FROM voiceProfile"), "0");

    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
    click("voiceLearn");
    click("confirmVoiceLearn");
    ASSERT_TRUE(until([&] { return visible("voiceDelete") != nullptr; }));
    EXPECT_EQ(visible("voiceLearn"), nullptr);
    EXPECT_TRUE(text("voiceLabel").startsWith("Profil aus 1 Meeting(s), Zustimmung am ")) << text("voiceLabel").toStdString();
    const QStringList row = sqlite("SELECT hex(contactId), meetings, hex(embedding), consentAt FROM voiceProfile")
                                .split(QLatin1Char('|'));
    ASSERT_EQ(row.size(), 4) << row.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(row[0], hex(anna));
    EXPECT_EQ(row[1], "1");
    // The speaker's print, three little-endian floats.
    const QByteArray print = QByteArray::fromHex(row[2].toLatin1());
    ASSERT_EQ(print.size(), 12);
    const float* values = reinterpret_cast<const float*>(print.constData());
    EXPECT_NEAR(values[0], 0.6, 1e-5);
    EXPECT_NEAR(values[1], 0.8, 1e-5);
    EXPECT_NEAR(values[2], 0.0, 1e-5);
    QDateTime consentAt = QDateTime::fromString(row[3], QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    consentAt.setTimeZone(QTimeZone::utc());
    EXPECT_TRUE(consentAt.isValid()) << row[3].toStdString();
    EXPECT_GE(consentAt, before);
    EXPECT_LE(consentAt, QDateTime::currentDateTimeUtc().addSecs(1));

    click("voiceDelete");
    click("confirmVoiceDelete");
    ASSERT_TRUE(until([&] { return text("voiceLabel") == QLatin1String("Kein Profil"); }));
    EXPECT_EQ(sqlite("SELECT count(*) FROM voiceProfile"), "0");
    EXPECT_NE(visible("voiceLearn"), nullptr) << "the prepared print can be stored again";
}

} // namespace

int main(int argc, char** argv) {
    if (!testsupport::declaredEnvironmentArrived()) return 1;
    // Offscreen also when CTest lists the tests (its listing run has no environment of ours).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // The application object the window code is built for: QtTest's mouse events ask for it.
    QApplication application(argc, argv);
    keltoui::startUp(keltoui::Brand::veskara());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The user's own page shows the own voice whether or not known voices are recognised; another
// person's page with recognition off says so and leads to the transcription settings.
TEST_F(VoiceSectionTest, OwnVoiceAndRecognitionOff) {
    const QString self = lib.addContact(QStringLiteral("Ich"), true);
    const QString other = person(QStringLiteral("Petra"), 660);
    voices->setEnabled(false);
    int opened = 0;
    keltoui::AppShell::hooks().settingsCommand = [&] { ++opened; };

    show(self);
    EXPECT_EQ(text("voiceTitle"), QStringLiteral("Meine Stimme"));
    EXPECT_EQ(text("voiceLabel"), QStringLiteral("Nicht hinterlegt"));
    EXPECT_FALSE(visible("voiceSettings"));
    EXPECT_FALSE(visible("ownVoiceDelete"));
    click("ownVoiceLearn");
    EXPECT_TRUE(voices->ownVoiceEnabled());
    EXPECT_TRUE(defaults->value(QStringLiteral("ownVoiceEnabled")).toBool());
    ASSERT_TRUE(until([&] { return visible("ownVoiceDelete") != nullptr; }));
    EXPECT_FALSE(visible("ownVoiceLearn"));
    click("ownVoiceDelete");
    EXPECT_FALSE(voices->ownVoiceEnabled());
    EXPECT_FALSE(defaults->value(QStringLiteral("ownVoiceEnabled")).toBool());
    ASSERT_TRUE(until([&] { return visible("ownVoiceLearn") != nullptr; }));

    show(other);
    EXPECT_EQ(text("voiceTitle"), QStringLiteral("Stimme"));
    EXPECT_EQ(text("voiceLabel"), QStringLiteral("Stimmen wiedererkennen ist aus"));
    EXPECT_FALSE(visible("voicePlay"));
    EXPECT_FALSE(visible("voiceLearn"));
    EXPECT_FALSE(visible("ownVoiceLearn"));
    click("voiceSettings");
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(QSettings().value(QStringLiteral("settingsPane")).toString(), QStringLiteral("transcription"));

    // Switched on, the same page offers the person's voice.
    voices->setEnabled(true);
    ASSERT_TRUE(until([&] { return visible("voicePlay") != nullptr; }));
    EXPECT_FALSE(visible("voiceSettings"));
    EXPECT_EQ(text("voiceLabel"), QStringLiteral("Kein Profil"));
    keltoui::AppShell::resetForTest();
}
