// Renders the account sheets in their states, light beside dark, into one PNG under the offscreen
// platform, so a person can look at them: keltoui_account_gallery out.png
#include "KeltoUI/Account/ZenthState.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/Tokens.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Keychain/Keychain.h"
#include "storage/ScriptedSecretBackend.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>

// Drives the sign-in and deletion sheets through their flow objects against a scripted service and
// photographs the window at four stages, each in both appearances. The picture pairs collect as
// rows and are painted into one image at the end. The stages build on each other: the refused code
// comes before the accepted one, and the deletion stages follow a sign-in. Waiting is by time, so
// each step is followed by a spell in the event loop before the next reads its result.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)

namespace {

using namespace zenthaccess;

// Answers at once: every code request succeeds; the code "123456" signs in, others are wrong;
// deletion codes have expired.
class ScriptedService : public UnbuiltAccountService {
public:
    void requestCode(const QString&, AccountReply<Done> reply) const override {
        post([reply] { reply(Done{}); });
    }
    void signIn(const QString& email, const QString& code,
                AccountReply<AccountSession> reply) const override {
        if (code == QLatin1String("123456")) {
            AccountSession session{email, QStringLiteral("eyJ0IjoidG9rIiwibGlkIjoiYWNjLTEifQ.c2ln"), {}, {}};
            // Reply and session are captured by value, so the closure does not depend on this
            // call's parameters or locals.
            post([reply, session] { reply(session); });
        } else {
            post([reply] { reply(AccountProblem::wrongCodeTries(2)); });
        }
    }
    void deleteAccount(const QString&, const QString&, AccountReply<Done> reply) const override {
        post([reply] { reply(AccountProblem(AccountProblem::Kind::codeExpired)); });
    }
};

// Runs a nested event loop for the whole time given, so timers, queued calls and rendering proceed
// while main stays on the stack. It tests no condition; a slower step needs a larger value.
void settle(int ms = 300) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Looks the method up by name at run time, so the string must match an invokable method without
// arguments; the result is not checked.
void call(QObject* object, const char* method) {
    QMetaObject::invokeMethod(object, method);
    settle(100);
}

} // namespace

int main(int argc, char** argv) {
    // Has to come before the first window is created; the software renderer needs no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: keltoui_account_gallery <out.png>\n");
        return 2;
    }
    keltoui::startUp(keltoui::Brand::veskara());

    auto keychain =
        std::make_shared<storage::Keychain>(std::make_shared<testsupport::ScriptedSecretBackend>());
    // The device's transport drops each request without calling back, so nothing reaches the
    // network.
    auto device = std::make_shared<ZenthDevice>(std::make_shared<MemoryZenthDeviceStore>(),
                                                [](const HttpRequest&, TransportCallback) {});
    // Declared before the view, so it is destroyed after it and the QML never outlives its context
    // property.
    keltoui::ZenthState state(keltoui::ZenthState::Parts{
        storage::KeychainStore(QString(storage::KeltoIDs::shared), keychain), device, nullptr,
        std::make_shared<ScriptedService>(), QUrl(QStringLiteral("https://127.0.0.1")), nullptr, nullptr});

    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    view.rootContext()->setContextProperty(QStringLiteral("account"), &state);
    view.setSource(QUrl(QStringLiteral("qrc:/account-gallery/AccountGallery.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    QObject* signIn = view.rootObject()->property("signInSheet").value<QObject*>();
    QObject* signInFlow = signIn->property("flow").value<QObject*>();
    QObject* deletion = view.rootObject()->property("deleteSheet").value<QObject*>();
    QObject* deleteFlow = deletion->property("flow").value<QObject*>();

    QList<QPair<QImage, QImage>> rows;
    // Waits after each switch so the frame has taken on the new look, and ends in light so the
    // next stage starts from there.
    const auto grab = [&] {
        keltoui::Tokens::shared().apply(keltoui::Appearance::light);
        settle();
        const QImage light = view.grabWindow();
        keltoui::Tokens::shared().apply(keltoui::Appearance::dark);
        settle();
        rows.append({light, view.grabWindow()});
        keltoui::Tokens::shared().apply(keltoui::Appearance::light);
    };

    // Sign-in: the address, then the code with the service's refusal.
    state.setShowSignIn(true);
    settle();
    signInFlow->setProperty("email", QStringLiteral("ada@example.org"));
    QQuickItem* email = signIn->property("contentItem").value<QQuickItem*>()->findChild<QQuickItem*>("email");
    email->setProperty("text", QStringLiteral("ada@example.org"));
    grab();
    call(signInFlow, "requestCode");
    // Not the scripted code, so the answer is wrongCodeTries(2) and the next picture shows that
    // refusal.
    signInFlow->setProperty("code", QStringLiteral("000000"));
    call(signInFlow, "signIn");
    grab();
    signInFlow->setProperty("code", QStringLiteral("123456"));
    call(signInFlow, "signIn");
    settle();

    // Deletion: the confirmation, then the code with the service's refusal.
    state.setShowDeleteAccount(true);
    settle();
    grab();
    call(deleteFlow, "requestCode");
    deleteFlow->setProperty("code", QStringLiteral("424242"));
    call(deleteFlow, "deleteAccount");
    grab();

    const int width = rows[0].first.width();
    const int height = rows[0].first.height();
    // The first picture sets the cell size for all: at 400 by 600, four rows make 800 by 2400.
    QImage image(width * 2, height * rows.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int i = 0; i < rows.size(); ++i) {
        painter.drawImage(0, i * height, rows[i].first);
        painter.drawImage(width, i * height, rows[i].second);
    }
    painter.end();
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "could not write %s\n", argv[1]);
        return 1;
    }
    // Zero needs the accepted sign-in to have worked and the refused deletion to have kept the
    // account; the PNG is already written either way.
    return state.hasAccount() ? 0 : 1;
}
