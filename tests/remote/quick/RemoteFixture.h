#pragma once

#include "App/Sources/Remote/RemoteMCP.h"
#include "App/Sources/Remote/RemoteMCPSectionState.h"
#include "LiveTranscription/BeastSocketFactory.h"
#include "RelayService.h"
#include "Storage/Library/OrganisationRecords.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

// The remote-access views' world: the relay stand-in on loopback, a signed account, the
// application's RemoteMCP against both, and a library of 25 meetings (the fourth untitled) and one
// template, read the way the block reads it.
class RemoteFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* remote READ remoteObject CONSTANT)
    Q_PROPERTY(QString problem MEMBER problem_ CONSTANT)
public:
    explicit RemoteFixture(const QString& folder) : folder_(folder) {
        if (!service_.start(&problem_)) return;
        account_ = std::make_unique<remotetest::SignedAccount>(service_);
        app::RemoteMCP::Services services;
        services.credential = [c = account_->credential] { return std::optional(c); };
        services.device = account_->device;
        services.sockets = std::make_shared<livetranscription::BeastSocketFactory>(
            livetranscription::BeastSocketFactory::forLoopbackTests(support::Clock::system()));
        services.send = zenthaccess::NetworkTransport::shared().sender();
        remote_ = std::make_unique<app::RemoteMCP>(folder + QStringLiteral("/veskara.sqlite"), service_.base(),
                                                   std::move(services));
        const QDateTime start = QDateTime::currentDateTimeUtc();
        for (int i = 0; i < 25; ++i)
            meetings_ << app::remotetexts::MeetingEntry{QUuid::createUuid(),
                                                        i == 3 ? QStringLiteral("  \n") : QStringLiteral("Meeting %1").arg(i + 1),
                                                        start.addDays(-i)};
    }
    ~RemoteFixture() override { remote_.reset(); }

    QObject* remoteObject() const { return remote_.get(); }

    // Hands the block its library.
    Q_INVOKABLE void attach(QObject* state) {
        auto* section = qobject_cast<app::RemoteMCPSectionState*>(state);
        if (!section) return;
        section->setLibrary({[] { return QList<storage::Template>{{templateId(), QStringLiteral("Jour fixe"), {}, {}}}; },
                             [this] { return meetings_; }});
    }
    Q_INVOKABLE QString meetingId(int index) const { return meetings_.value(index).id.toString(QUuid::WithoutBraces); }
    Q_INVOKABLE QStringList sharedMeetingIds() const {
        QStringList ids;
        for (const auto& id : remote_->settings().meetingIds) ids << id.toString(QUuid::WithoutBraces);
        return ids;
    }
    Q_INVOKABLE int sharedTemplateCount() const { return int(remote_->settings().templateIds.size()); }
    Q_INVOKABLE void unshareAll() {
        const auto settings = remote_->settings();
        for (const auto& id : settings.meetingIds) remote_->setSharedMeeting(false, id);
        for (const auto& id : settings.templateIds) remote_->setSharedTemplate(false, id);
    }
    Q_INVOKABLE QString address() const { return remote_->remoteAddress().toString(QUrl::FullyEncoded); }
    // The web AI application's side: types the code into its sign-in window.
    Q_INVOKABLE bool redeem(const QString& code, const QString& name) {
        QNetworkAccessManager network;
        QNetworkRequest request(service_.base().resolved(QUrl(QStringLiteral("web/redeem"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        QNetworkReply* reply =
            network.post(request, QJsonDocument(QJsonObject{{"code", code}, {"name", name}}).toJson());
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
        reply->deleteLater();
        return ok;
    }
    // The relay's first frame on the newest open socket (a socket counts as connected only once it
    // delivered one); false when no socket opens.
    Q_INVOKABLE bool greet() {
        int open = -1;
        const bool opened = testsupport::processEventsUntil([&] {
            const QJsonArray all = service_.connections();
            for (int i = int(all.size()) - 1; i >= 0 && open < 0; --i)
                if (all.at(i).toObject().value("open").toBool()) open = i;
            return open >= 0;
        }, 20000);
        if (!opened) return false;
        service_.command({{"cmd", "send"}, {"conn", open}, {"text", R"({"type":"hello"})"}});
        return true;
    }
    // The service no longer knows the account: every call is refused.
    // The library's folder turns into a file: the shares cannot be written there.
    Q_INVOKABLE void blockSaving() {
        // Never without a folder of its own: an empty path is the working folder.
        if (!QDir::isAbsolutePath(folder_) || folder_.size() < 5) qFatal("no folder of the fixture's own");
        QDir(folder_).removeRecursively();
        testsupport::writeFile(folder_, "in the way");
    }
    Q_INVOKABLE void breakCredential() { service_.command({{"cmd", "credential"}, {"value", "another"}}); }
    // The next client lists fail with this status (0: answered normally again).
    Q_INVOKABLE void failClients(int status) {
        if (status == 0) service_.command({{"cmd", "clients"}});
        else service_.command({{"cmd", "clients"}, {"status", status}, {"body", QJsonObject{{"error", "down"}}}});
    }
    Q_INVOKABLE QString clipboardText() const { return QGuiApplication::clipboard()->text(); }
    Q_INVOKABLE void clearClipboard() const { QGuiApplication::clipboard()->setText(QStringLiteral("-")); }

    static QUuid templateId() {
        static const QUuid id = QUuid::createUuid();
        return id;
    }

private:
    QString folder_;
    remotetest::RelayService service_;
    std::unique_ptr<remotetest::SignedAccount> account_;
    std::unique_ptr<app::RemoteMCP> remote_;
    QList<app::remotetexts::MeetingEntry> meetings_;
    QString problem_;
};
