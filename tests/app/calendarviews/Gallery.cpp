// Renders the section "Kalender" in its states, light beside dark, into a PNG for a person to look
// at: calendar_section_gallery <out.png>. Off; on with a link that fails, Microsoft not yet
// connected and how to add an account opened; signing in; connected; the company's consent missing.

#include "../../keltoui/quick/LightAndDark.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "SectionFixture.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)

int main(int argc, char** argv) {
    // Must be set before the first Quick window is created, since the choice of renderer cannot
    // change afterwards. The software renderer needs no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: calendar_section_gallery <out.png>\n");
        return 2;
    }
    keltoui::startUp(keltoui::Brand::veskara());
    QList<QImage> pictures;

    // Loads the section for one state and adds two pictures, light then dark. The view ends with
    // this call, so the caller's fixture outlives the QML that shows it. False means the section
    // did not load.
    auto show = [&](calendarviews::SectionFixture&, const std::function<void()>& prepare, bool accountHelp = false) {
        QQuickView view;
        keltoui::setUpEngine(*view.engine());
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/CalendarSection.qml")));
        if (view.status() != QQuickView::Ready) {
            for (const auto& error : view.errors())
                std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
            return false;
        }
        view.resize(640, 760);
        view.show();
        // Runs after the section is on show, so a state reached by an action is drawn as a live
        // change.
        prepare();
        if (accountHelp)
            if (QObject* help = view.rootObject()->findChild<QObject*>(QStringLiteral("accountHelp")))
                help->setProperty("expanded", true);
        for (const bool dark : {false, true}) {
            keltoui::Tokens::shared().apply(dark ? keltoui::Appearance::dark : keltoui::Appearance::light);
            // The window's own background does not follow the tokens by itself and has to be set
            // for each appearance.
            view.setColor(keltoui::Tokens::shared().paper());
            testsupport::settleView(400);
            pictures << view.grabWindow();
        }
        // The tokens are shared by the whole process; without this the next state would load in
        // dark.
        keltoui::Tokens::shared().apply(keltoui::Appearance::light);
        return true;
    };

    {
        calendarviews::SectionFixture fixture(false);
        if (!show(fixture, [] {})) return 1;
    }
    {
        calendarviews::SectionFixture fixture(false);
        fixture.lookup->setEnabled(true);
        fixture.lookup->links()->add(QStringLiteral("webcal://calendar.example.org/team/basic.ics"));
        // Waits until the link has failed, so that the picture contains its problem text.
        if (!show(fixture, [&] {
                testsupport::processEventsUntil([&] { return !fixture.lookup->links()->problems().isEmpty(); });
            }, true))
            return 1;
    }
    {
        calendarviews::SectionFixture fixture(false);
        fixture.lookup->setEnabled(true);
        // Nobody answers the opened sign-in page, so the attempt is still running when the
        // pictures are taken.
        if (!show(fixture, [&] { fixture.lookup->microsoft()->connect(); })) return 1;
    }
    {
        calendarviews::SectionFixture fixture(true);
        fixture.lookup->setEnabled(true);
        fixture.lookup->setReadsWindowTitles(true);
        if (!show(fixture, [] {})) return 1;
    }
    {
        calendarviews::SectionFixture fixture(true);
        fixture.lookup->setEnabled(true);
        fixture.graphAnswer = R"({"error": {"code": "Authorization_RequestDenied",
                                            "message": "AADSTS65001: The user or administrator has not consented."}})";
        if (!show(fixture, [&] { fixture.readMicrosoft(); })) return 1;
    }
    // By now there are ten pictures, five states in light and dark pairs, and the result of saving
    // them is the exit code.
    return testsupport::saveSheet(pictures, QString::fromLocal8Bit(argv[1]));
}
