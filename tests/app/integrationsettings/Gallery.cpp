// The integrations pane's delivery section and its sheets, light beside dark, for a person to
// look at: integrationsettings_gallery <out-folder>. Writes delivery-pane.png (targets of every
// kind, sends waiting, sent and failed), delivery-sheet-<kind>.png, delivery-recipe.png,
// costs-empty.png and costs-year.png (the costs pane before and after a year of usage).
#include "DeliveryFixture.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/Tokens.h"
#include "LightAndDark.h"
#include "TestSupport.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_IntegrationSettingsPlugin)

namespace {

int show(QQuickView& view, const QString& scene, const QString& path) {
    QMetaObject::invokeMethod(view.rootObject(), "scene", Q_ARG(QVariant, scene));
    QList<QImage> sheet;
    keltoui::Tokens::shared().apply(keltoui::Appearance::light);
    testsupport::settleView(500);
    sheet << view.grabWindow();
    keltoui::Tokens::shared().apply(keltoui::Appearance::dark);
    testsupport::settleView(500);
    sheet << view.grabWindow();
    keltoui::Tokens::shared().apply(keltoui::Appearance::light);
    QMetaObject::invokeMethod(view.rootObject(), "scene", Q_ARG(QVariant, QString()));
    return testsupport::saveSheet(sheet, path);
}

} // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: integrationsettings_gallery <out-folder>\n");
        return 2;
    }
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DeliveryFixtures fixtures;
    fixtures.start();
    keltoui::startUp(keltoui::Brand::veskara());
    DeliveryFixture* fixture = fixtures.create();
    if (!fixture || !fixture->ready()) {
        std::fprintf(stderr, "%s\n", fixture ? qPrintable(fixture->problem()) : "no fixture");
        return 1;
    }
    // One target of every kind and sends in every state.
    fixture->script(QStringLiteral("/slack/gone"), {QVariantMap{{"status", 404}}});
    fixture->script(QStringLiteral("/teams/busy"), {QVariantMap{{"status", 500}}});
    fixture->addTarget(QStringLiteral("slack"), QStringLiteral("Slack · #produkt"), QStringLiteral("/slack/gone"));
    fixture->addTarget(QStringLiteral("teams"), QStringLiteral("Teams · Vertrieb"), QStringLiteral("/teams/busy"));
    fixture->addNotionTarget(QStringLiteral("Notion · Protokolle"), QStringLiteral("Protokolle"));
    fixture->addTarget(QStringLiteral("webhook"), QStringLiteral("Zapier · Aufgaben verteilen"), QStringLiteral("/hook/z"));
    fixture->summarized(fixture->addMeeting(QStringLiteral("Wochenplanung Produkt")));
    testsupport::processEventsUntil(
        [&] {
            int settled = 0;
            for (const QVariant& d : fixture->deliveries()) {
                const QVariantMap m = d.toMap();
                if (m.value("status") != "waiting" || m.value("targetId").isValid()) ++settled;
            }
            return fixture->requestCount(QStringLiteral("/slack/gone")) >= 1 &&
                   fixture->requestCount(QStringLiteral("/teams/busy")) >= 1 &&
                   fixture->requestCount(QStringLiteral("/hook/z")) >= 1;
        },
        60000);
    testsupport::settleView(800);
    fixture->setQueueRunning(false);
    fixture->summarized(fixture->addMeeting(QStringLiteral("Kundentermin Atlas")));

    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    view.engine()->rootContext()->setContextProperty(QStringLiteral("galleryFixture"), fixture);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/integrations-gallery/Gallery.qml")));
    if (view.status() != QQuickView::Ready) return 1;
    view.resize(880, 1500);
    view.show();
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/");
    int failed = show(view, QStringLiteral("pane"), folder + QStringLiteral("delivery-pane.png"));
    view.resize(880, 760);
    for (const char* kind : {"webhook", "slack", "teams", "notion"})
        failed |= show(view, QString::fromLatin1(kind),
                       folder + QStringLiteral("delivery-sheet-%1.png").arg(QString::fromLatin1(kind)));
    failed |= show(view, QStringLiteral("webhook-advanced"), folder + QStringLiteral("delivery-sheet-webhook-advanced.png"));
    failed |= show(view, QStringLiteral("recipe"), folder + QStringLiteral("delivery-recipe.png"));
    view.resize(880, 1000);
    failed |= show(view, QStringLiteral("costs-empty"), folder + QStringLiteral("costs-empty.png"));
    fixture->addYearOfUsage();
    failed |= show(view, QStringLiteral("costs-year"), folder + QStringLiteral("costs-year.png"));
    fixtures.clear();
    return failed;
}
