// Renders the remote-access block in its states (off; on and connected with a code, a shared
// meeting and a connected application; a relay problem; a failed save) and the guide sheet, light beside dark,
// into one PNG for a person to look at: remoteviews_gallery <out.png>. The relay is the stand-in.

#include "../../keltoui/quick/LightAndDark.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "RemoteFixture.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTemporaryDir>

// Statically linked QML plugins have to be pulled in by name, or their modules are not found when
// the QML is loaded.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: remoteviews_gallery <out.png>\n");
        return 2;
    }
    // Fixes the locale so that the pictures do not depend on the machine's settings.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    // Set before startUp() and the fixture, so that settings looked up there land in the temporary
    // folder and not in the user's own.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    keltoui::startUp(keltoui::Brand::veskara());
    // A constructor returns no result, so its failure is read from the problem property. Declared
    // before the engine, the fixture outlives the QML that uses it as a context property.
    RemoteFixture fixture(home.path());
    if (!fixture.property("problem").toString().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(fixture.property("problem").toString()));
        return 1;
    }
    QQmlApplicationEngine engine;
    keltoui::setUpEngine(engine);
    engine.rootContext()->setContextProperty(QStringLiteral("fixture"), &fixture);
    engine.load(QUrl(QStringLiteral("qrc:/remoteviews-gallery/Gallery.qml")));
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    QObject* section = window->property("section").value<QObject*>();
    auto* state = section->property("sectionState").value<app::RemoteMCPSectionState*>();
    auto* remote = qobject_cast<app::RemoteMCP*>(fixture.remoteObject());
    // The state object was created by the QML; it is attached to the fixture before appear() is
    // called on it.
    fixture.attach(state);
    state->appear();
    QObject* flick = window->property("flick").value<QObject*>();

    QList<QImage> pictures;
    // Adds two pictures per call, light then dark, so the list stays in pairs. The wait after each
    // change of appearance lets the view settle before the grab. With the share menu found, the
    // nine calls give 18 pictures.
    const auto take = [&](qreal scroll) {
        flick->setProperty("contentY", scroll);
        for (const bool dark : {false, true}) {
            keltoui::Tokens::shared().apply(dark ? keltoui::Appearance::dark : keltoui::Appearance::light);
            testsupport::settleView(400);
            pictures << window->grabWindow();
        }
    };
    take(0); // off

    remote->setEnabled(true);
    fixture.greet();
    // A missed state is only reported: the run goes on, and the sheet shows what was reached.
    if (!testsupport::processEventsUntil([&] { return remote->relay().state().kind == app::MCPRelay::State::Kind::connected; }))
        std::fprintf(stderr, "the relay did not connect\n");
    remote->newPairCode();
    if (testsupport::processEventsUntil([&] { return remote->validPairCode().has_value(); }))
        fixture.redeem(remote->validPairCode()->code, QStringLiteral("Gemini"));
    state->setMeetingShared(fixture.meetingId(3), true);
    state->setMeetingShared(fixture.meetingId(0), true);
    state->setTemplateShared(RemoteFixture::templateId().toString(QUuid::WithoutBraces), true);
    state->copyAddress(QStringLiteral("grok"));
    // Called again because the client was redeemed after the first appear(); the wait below then
    // lasts until the list is filled.
    state->appear();
    testsupport::processEventsUntil([&] { return !remote->clients().isEmpty(); });
    take(0);
    // The same state scrolled down, to show the lower part of the block.
    take(880);

    // The share menu under its button.
    if (auto* menu = section->findChild<QObject*>(QStringLiteral("shareMenu"))) {
        QMetaObject::invokeMethod(menu, "open");
        take(0);
        QMetaObject::invokeMethod(menu, "close");
    }

    // The guide sheet over the block.
    QMetaObject::invokeMethod(section->property("guideSheet").value<QObject*>(), "open");
    section->property("guideSheet").value<QObject*>()->setProperty(
        "app", state->apps()->get(2));
    take(0);
    // Sets the flag directly to show the sheet as it looks after copying.
    section->property("guideSheet").value<QObject*>()->setProperty("copied", true);
    take(0);
    QMetaObject::invokeMethod(section->property("guideSheet").value<QObject*>(), "close");

    // A relay problem and a failed client list.
    fixture.failClients(500);
    // The failure is set up first, so that this appear() runs into it.
    state->appear();
    fixture.breakCredential();
    // Switching off and on forces a new connection, because the present one was made while the
    // credential was still good.
    remote->setEnabled(false);
    remote->setEnabled(true);
    fixture.greet();
    if (!testsupport::processEventsUntil(
            [&] { return remote->relay().state().kind == app::MCPRelay::State::Kind::problem && !remote->loadingClients(); },
            20000))
        std::fprintf(stderr, "no relay problem\n");
    take(0);
    take(880);

    // The shares could not be saved.
    fixture.blockSaving();
    // Sharing one more meeting causes a save, which now fails. This state comes last because
    // saving stays blocked from here on.
    state->setMeetingShared(fixture.meetingId(1), true);
    take(0);
    return testsupport::saveSheet(pictures, QString::fromLocal8Bit(argv[1]));
}
