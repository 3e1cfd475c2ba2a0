// Renders a stored meeting's page (summary, notes, transcript column) over a real library, light
// beside dark, into one PNG for a person to look at: meetingpage_gallery <out.png>
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "LightAndDark.h"
#include "MeetingLibrary.h"
#include "App/Sources/MeetingPage/MarkedText.h"
#include "App/Sources/MeetingPage/MeetingPageServices.h"
#include "Delivery/DeliveryCenter.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickView>
#include <QTemporaryDir>

// The QML modules are linked in statically. The imports refer to their plugins so that the linker
// keeps them; without them the engine could not find the modules when the page loads.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingPagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingNotesPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingSectionsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_CalendarPickersPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SpeakerAssignmentPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_AfterMeetingPlugin)

namespace {

// The drawn block texts below `item`, in the order of the visual tree.
void collectTexts(QQuickItem* item, QList<app::MarkedText*>& texts) {
    // An item is added before its children, which gives the order on the page as far as the visual
    // tree follows it. Hidden texts are skipped because they cannot be clicked.
    if (auto* text = qobject_cast<app::MarkedText*>(item); text && text->isVisible()) texts << text;
    for (QQuickItem* child : item->childItems()) collectTexts(child, texts);
}

// Clicks the first date link of the summary where a user would.
bool clickFirstDate(QQuickView& view) {
    QList<app::MarkedText*> texts;
    collectTexts(view.rootObject(), texts);
    for (auto* text : texts) {
        // Probes along one row, 8 pixels below the top of the text, in steps of 2 pixels. A date
        // link is found if it crosses that row.
        for (qreal x = 1; x < text->width(); x += 2) {
            if (!text->linkAt(x, 8).startsWith(QStringLiteral("veskara-date://"))) continue;
            const QPointF at = text->mapToScene(QPointF(x, 8));
            // A click takes both events at the same point. On release the left button is the one
            // that changed but is no longer held, hence the empty button state.
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, at, at, view.mapToGlobal(at.toPoint()), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(&view, &event);
            }
            // Tells that a link was found and the events were delivered, not that a picker opened.
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // The graphics API has to be chosen before the first Quick window exists. The software
    // renderer needs no graphics hardware.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    // Checked after the application object is created, because that removes Qt's own options from
    // the arguments: "-platform offscreen out.png" counts as one argument here.
    if (argc != 2) {
        std::fprintf(stderr, "usage: meetingpage_gallery <out.png>\n");
        return 2;
    }
    QTemporaryDir home;
    // Set before the start-up call, so that settings looked up under this variable land in the
    // temporary folder.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    keltoui::startUp(keltoui::Brand::veskara());
    Library library(home.path());
    // One switched-on delivery target, so that the share menu offers "An Integrationen senden".
    delivery::DeliveryTarget target;
    target.id = QUuid::createUuid();
    target.name = QStringLiteral("Team-Kanal");
    target.createdAt = QDateTime::currentDateTimeUtc();
    const QString queue = home.filePath(QStringLiteral("delivery.json"));
    // Written before the center is created, which gets the path of this file.
    delivery::DeliveryFile({target}, {}).save(queue);
    delivery::DeliveryCenter center(queue, storage::KeychainStore(QStringLiteral("veskara.gallery")),
                                    std::make_shared<delivery::NetworkDeliveryTransport>(), "gallery", {},
                                    delivery::NotionAPI::defaultBase(), {});
    // Starts from what the library has installed and adds the delivery center, so database, mirror
    // writer and library model stay in place.
    app::MeetingPageServices services = app::MeetingPageServices::installed();
    services.delivery = &center;
    app::MeetingPageServices::install(services);
    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    // Must be set before the source, since the bindings of the page are evaluated while it loads.
    view.rootContext()->setContextProperty(QStringLiteral("library"), &library);
    view.setSource(QUrl(QStringLiteral("qrc:/meetingpage-gallery/PageGallery.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors()) std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    testsupport::settleView();
    // A link to 0:04 of the meeting: its column centres and highlights that line.
    library.openLink(QStringLiteral("veskara://meeting/") + library.meetingId(1) + QStringLiteral("?t=4000"));
    if (const int failed = testsupport::saveLightBesideDark(view, argv[1])) return failed;

    // The share menu open: <out>-share.png.
    keltoui::Tokens::shared().apply(keltoui::Appearance::light);
    auto* share = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("shareButton"));
    if (!share) {
        std::fprintf(stderr, "no share button\n");
        return 1;
    }
    // Raises the button's signal by name, so its handler runs without a mouse event.
    QMetaObject::invokeMethod(share, "clicked");
    testsupport::settleView();
    QString menu = QString::fromLocal8Bit(argv[1]);
    menu.replace(QStringLiteral(".png"), QStringLiteral("-share.png"));
    if (const int failed = testsupport::saveLightBesideDark(view, menu.toLocal8Bit().constData())) return failed;
    QMetaObject::invokeMethod(view.rootObject(), [&] {
        // The menu is found by class name because its C++ class is not public in Qt. It is a plain
        // object and not an item, hence the search over all child objects. It has to be closed
        // before the next picture, where it would still lie over the page.
        for (auto* popup : view.rootObject()->findChildren<QObject*>())
            if (popup->metaObject()->className() == QByteArray("QQuickMenu")) QMetaObject::invokeMethod(popup, "close");
    });
    testsupport::settleView();

    // The same page with the day picker of the summary's first date open: <out>-picker.png.
    keltoui::Tokens::shared().apply(keltoui::Appearance::light);
    // Relies on the settling above: the click goes to the window, so the menu must be gone and the
    // texts in place.
    if (!clickFirstDate(view)) {
        std::fprintf(stderr, "no date link to click\n");
        return 1;
    }
    QString picker = QString::fromLocal8Bit(argv[1]);
    picker.replace(QStringLiteral(".png"), QStringLiteral("-picker.png"));
    // The result of saving the last picture is the exit code, as with the earlier ones when they
    // fail.
    return testsupport::saveLightBesideDark(view, picker.toLocal8Bit().constData());
}
