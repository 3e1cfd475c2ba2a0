#pragma once

#include "KeltoUI/Design/RowsModel.h"
#include "RemoteAccessTexts.h"
#include "Storage/Library/OrganisationRecords.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <functional>

namespace app {

class RemoteMCP;

// The block "KI-Apps im Browser" of the integrations area: every text and list it shows, worked out
// from the application's RemoteMCP and a snapshot of the library's templates and meetings taken
// each time the block comes into view. Main thread.
class RemoteMCPSectionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* remote READ remoteObject WRITE setRemoteObject NOTIFY remoteChanged)
    Q_PROPERTY(QObject* library READ libraryObject WRITE setLibraryObject NOTIFY libraryChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString status READ statusText NOTIFY changed)
    Q_PROPERTY(bool statusProblem READ statusProblem NOTIFY changed)
    Q_PROPERTY(bool nothingShared READ nothingShared NOTIFY changed)
    Q_PROPERTY(QString clientsEmptyText READ clientsEmptyText NOTIFY changed)
    Q_PROPERTY(QString clientsProblem READ clientsProblem NOTIFY changed)
    Q_PROPERTY(QString saveProblem READ saveProblem NOTIFY changed)
    Q_PROPERTY(QString copiedId READ copiedId NOTIFY changed)
    Q_PROPERTY(keltoui::RowsModel* templates READ templates CONSTANT)
    Q_PROPERTY(keltoui::RowsModel* sharedMeetings READ sharedMeetings CONSTANT)
    Q_PROPERTY(keltoui::RowsModel* candidates READ candidates CONSTANT)
    Q_PROPERTY(keltoui::RowsModel* clients READ clients CONSTANT)
    Q_PROPERTY(keltoui::RowsModel* apps READ apps CONSTANT)
public:
    // How the block reads the library; each may throw.
    struct Library {
        std::function<QList<storage::Template>()> templates;
        std::function<QList<remotetexts::MeetingEntry>()> meetings;
    };

    explicit RemoteMCPSectionState(QObject* parent = nullptr);
    ~RemoteMCPSectionState() override;

    void setRemote(RemoteMCP* remote);
    void setLibrary(Library library);

    // Reads templates and meetings, drops shares of what no longer exists, and lists the clients
    // again while sharing is on. A read that fails shows an empty list and prunes nothing of its kind.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void setEnabled(bool on);
    Q_INVOKABLE void setTemplateShared(const QString& id, bool shared);
    Q_INVOKABLE void setMeetingShared(const QString& id, bool shared);
    Q_INVOKABLE void copyAddress(const QString& appId);
    Q_INVOKABLE void disconnect(const QString& clientId);

    bool enabled() const;
    QString statusText() const { return status().text; }
    bool statusProblem() const { return status().problem; }
    remotetexts::Status status() const;
    bool nothingShared() const;
    QString clientsEmptyText() const;
    QString clientsProblem() const;
    // Why the shares could not be saved (tried again in a moment); empty when they were.
    QString saveProblem() const;
    QString copiedId() const { return copied_; }
    keltoui::RowsModel* templates() const { return templates_; }
    keltoui::RowsModel* sharedMeetings() const { return shared_; }
    keltoui::RowsModel* candidates() const { return candidates_; }
    keltoui::RowsModel* clients() const { return clients_; }
    keltoui::RowsModel* apps() const { return apps_; }

signals:
    void remoteChanged();
    void libraryChanged();
    void changed();

private:
    QObject* remoteObject() const;
    void setRemoteObject(QObject* remote);
    QObject* libraryObject() const { return libraryObject_; }
    void setLibraryObject(QObject* library);
    void refresh();

    QPointer<RemoteMCP> remote_;
    QPointer<QObject> libraryObject_;
    Library library_;
    QList<storage::Template> templateList_;
    QList<remotetexts::MeetingEntry> meetings_;
    QString copied_;
    keltoui::RowsModel* templates_;
    keltoui::RowsModel* shared_;
    keltoui::RowsModel* candidates_;
    keltoui::RowsModel* clients_;
    keltoui::RowsModel* apps_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace app
