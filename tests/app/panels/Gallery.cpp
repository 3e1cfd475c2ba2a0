// The meeting panels light beside dark, for a person to look at: panels_gallery <out-folder>.
// Writes panels.png (briefing cards, first-recording sheet, attachments row with the drop overlay,
// a cited chat answer from the chat-completions stand-in) and followup.png.
#include "App/Sources/Attachments/AttachmentServices.h"
#include "App/Sources/Attachments/MeetingAttachments.h"
#include "App/Sources/Attachments/MeetingChats.h"
#include "ChatService.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/MeetingPanels/FollowUpMailSheetState.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/Tokens.h"
#include "LightAndDark.h"
#include "Sql/Record.h"
#include "TestSupport.h"
#include "ZenthAccess/HttpTransport.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

// A statically linked QML module is found by the engine only when its plugin is imported into the
// executable; otherwise loading the gallery's QML would fail on the import.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingPagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_AttachmentsPlugin)

namespace {

// Returns the light picture first, then the dark one. The tokens are shared by the whole process,
// so the view is given time to repaint after each switch, and light is restored at the end so that
// the next view starts from the same state.
QList<QImage> both(QQuickView& view) {
    keltoui::Tokens::shared().apply(keltoui::Appearance::light);
    testsupport::settleView(500);
    const QImage light = view.grabWindow();
    keltoui::Tokens::shared().apply(keltoui::Appearance::dark);
    testsupport::settleView(500);
    const QImage dark = view.grabWindow();
    keltoui::Tokens::shared().apply(keltoui::Appearance::light);
    return {light, dark};
}

} // namespace

int main(int argc, char** argv) {
    // The graphics API has to be chosen before the first Qt Quick window creates its scene graph.
    // Software rendering also works without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: panels_gallery <out-folder>\n");
        return 2;
    }
    QTemporaryDir home;
    // Set before startUp so that anything looked up under the configuration folder from there on
    // lands in the temporary home, not in the settings of the person running this.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    keltoui::startUp(keltoui::Brand::veskara());

    auto database = storage::AppDatabase::inMemory();
    storage::Meeting meeting;
    meeting.id = QUuid::createUuid();
    meeting.title = QStringLiteral("Budgetrunde Q3");
    // Relative to now, so a date shown in the picture changes from run to run.
    meeting.startedAt = QDateTime::currentDateTimeUtc().addDays(-1);
    meeting.status = storage::Meeting::Status::finished;
    meeting.summaryMarkdown = QStringLiteral("## Kurz\nDas Budget steht.");
    database->writer().write([&](sql::Connection& db) { sql::insert(db, meeting); });
    const QString root = home.filePath(QStringLiteral("Attachments"));
    attachments::MeetingAttachments model(database, root);
    QDir().mkpath(home.filePath(QStringLiteral("src")));
    for (const char* name : {"Agenda Q3.pdf", "Zahlen.xlsx", "Foto Whiteboard.jpg"})
        testsupport::writeFile(home.filePath(QStringLiteral("src/") + QString::fromUtf8(name)), "Inhalt");
    bool added = false;
    // Connected before add() is called, so the end of the add cannot be missed. The wait below
    // runs the event loop until the flag is set.
    QObject::connect(&model, &attachments::MeetingAttachments::addFinished, [&] { added = true; });
    model.add({home.filePath(QStringLiteral("src/Agenda Q3.pdf")), home.filePath(QStringLiteral("src/Zahlen.xlsx")),
               home.filePath(QStringLiteral("src/Foto Whiteboard.jpg"))},
              meeting.id);
    testsupport::processEventsUntil([&] { return added; });
    // Saved straight to the database with no stored path, unlike the three files added above: this
    // is how an attachment looks whose file is not on this device.
    storage::Attachment remote;
    remote.id = QUuid::createUuid();
    remote.meetingId = meeting.id;
    remote.fileName = QStringLiteral("Folien vom Laptop.pptx");
    remote.addedAt = QDateTime::currentDateTimeUtc();
    remote.size = 2'500'000;
    database->save(remote);

    testsupport::ChatService service;
    QString error;
    if (!service.start(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    support::ManualClock clock;
    zenthaccess::NetworkTransport transport(clock);
    // The client is built on demand from references to the transport and the local service, so
    // both are declared earlier and thereby outlive the chats.
    attachments::MeetingChats chats(
        database,
        {[&]() -> std::optional<intelligence::OpenRouterClient> {
             return intelligence::OpenRouterClient("sk-or-test", transport.sender(), service.endpoint());
         },
         [] { return QStringLiteral("openai/gpt-6-luna"); }, [] { return true; }},
        &clock);
    // Installed before the views are created, since the QML reaches the model and the chats
    // through it. It holds plain pointers to locals of main.
    attachments::AttachmentServices::install({&model, &chats, nullptr, {}, {}});
    // The reply has to be queued before the question is asked. Its bracketed times are what the
    // panel shows as citations.
    service.script(QJsonArray{QJsonObject{
        {"content", "- Das Budget für Q3 liegt bei **40 000 €** [00:05]\n- Die Messe ist noch offen [00:12]"}}});
    const attachments::MeetingChats::Scope scope = attachments::MeetingChats::Scope::meeting(meeting.id);
    chats.ask(QStringLiteral("Was wurde entschieden?"), scope);
    // Waits for the whole answer; a picture taken earlier would show the chat still answering.
    testsupport::processEventsUntil([&] { return !chats.conversation(scope).answering; });

    int failures = 0;
    {
        QQuickView view;
        keltoui::setUpEngine(*view.engine());
        // An empty variant is passed for the mail because this view shows only the meeting's
        // panels; the sheet gets its own view below.
        view.setInitialProperties({{"mail", QVariant()}, {"meetingId", meeting.id.toString(QUuid::WithoutBraces)}});
        view.setSource(QUrl(QStringLiteral("qrc:/panels-gallery/Gallery.qml")));
        if (view.status() != QQuickView::Ready) return 1;
        view.show();
        failures += testsupport::saveSheet(both(view), QDir(QString::fromLocal8Bit(argv[1])).filePath("panels.png"));
    }
    {
        // Declared before the view so that it is destroyed after it, as the QML holds only a
        // pointer. The writer is set but never answers, and the link function returns nothing,
        // which is enough for a still picture.
        keltoui::FollowUpMailSheetState mail(
            {{QStringLiteral("anna@example.org"), QStringLiteral("ben@example.org")},
             QStringLiteral("Follow-up: Budgetrunde Q3"),
             QStringLiteral("Hallo zusammen,\n\ndanke für die Runde. Das Budget für Q3 steht bei 40 000 €.\n\n"
                            "- Anna: Angebot an Atlas bis Freitag\n- Ben: Folien für den Vorstand\n\nViele Grüße\nAda")},
            QStringLiteral("Knapp und freundlich."), QStringLiteral("Freundlich und knapp"),
            [](const QString&, std::function<void(std::optional<keltoui::FollowUpMailSheetState::Draft>)>) {},
            [](const QString&) {}, [](const auto&) { return std::optional<QUrl>(); });
        QQuickView view;
        keltoui::setUpEngine(*view.engine());
        view.setInitialProperties({{"mail", QVariant::fromValue(&mail)}});
        view.setSource(QUrl(QStringLiteral("qrc:/panels-gallery/FollowUpGallery.qml")));
        if (view.status() != QQuickView::Ready) return 1;
        view.show();
        failures += testsupport::saveSheet(both(view), QDir(QString::fromLocal8Bit(argv[1])).filePath("followup.png"));
    }
    // Takes the pointers back while the model and the chats still exist; they are destroyed when
    // main returns.
    attachments::AttachmentServices::install({});
    // Both saves add to the count, so one picture that fails does not stop the other from being
    // written, yet the exit code still reports it.
    return failures ? 1 : 0;
}
