// Renders the speaker strip of a separated meeting over a real library, once closed and once with
// a picker open and voice suggestions, light beside dark, into one PNG for a person to look at:
// speakerassignment_gallery <out.png>
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "LightAndDark.h"
#include "SpeakerFixture.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickView>
#include <QTemporaryDir>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SpeakerAssignmentPlugin)

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: speakerassignment_gallery <out.png>\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    keltoui::startUp(keltoui::Brand::veskara());
    SpeakerFixture fixture(home.path());
    fixture.script(QStringLiteral(
        "INSERT INTO invitee (meetingId, name, email) VALUES (#1, 'Gero Lang', 'gero@lang.de');"));
    auto* voices = static_cast<testsupport::FakeVoices*>(fixture.voices());
    voices->meetingState = testsupport::FakeVoices::State::running;
    voices->setMatch(10, 3, 0.91);
    voices->setMatch(12, 4, 0.74);
    voices->setPrint(11);
    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    view.rootContext()->setContextProperty(QStringLiteral("library"), &fixture);
    view.setSource(QUrl(QStringLiteral("qrc:/speaker-gallery/StripGallery.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    return testsupport::saveLightBesideDark(view, argv[1]);
}
