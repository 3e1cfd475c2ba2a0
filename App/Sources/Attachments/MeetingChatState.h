#pragma once

#include "App/Sources/Attachments/MeetingChats.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace app {
class LibraryModel;
}

namespace attachments {

// The chat view's state: the turns of one scope's conversation (role "user" or "assistant",
// text), its title, explanation, examples and placeholder, whether it is answering, its error,
// and the library's contacts for the answers' person links. `scopeKind` is "meeting", "person",
// "project" or "all" with `scopeId`; `followsLibrary` takes the library's chat scope instead.
class MeetingChatState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString scopeKind READ scopeKind WRITE setScopeKind NOTIFY scopeChanged)
    Q_PROPERTY(QString scopeId READ scopeId WRITE setScopeId NOTIFY scopeChanged)
    Q_PROPERTY(bool followsLibrary READ followsLibrary WRITE setFollowsLibrary NOTIFY scopeChanged)
    Q_PROPERTY(QString title READ title NOTIFY scopeChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY scopeChanged)
    Q_PROPERTY(QStringList examples READ examples NOTIFY scopeChanged)
    Q_PROPERTY(QString placeholder READ placeholder NOTIFY scopeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool answering READ answering NOTIFY conversationChanged)
    Q_PROPERTY(QString error READ error NOTIFY conversationChanged)
    Q_PROPERTY(QVariant contacts READ contacts NOTIFY contactsChanged)
public:
    enum Role { TurnIdRole = Qt::UserRole + 1, RoleRole, TextRole };

    explicit MeetingChatState(QObject* parent = nullptr);
    MeetingChatState(MeetingChats* chats, app::LibraryModel* library, QObject* parent = nullptr);

    QString scopeKind() const;
    void setScopeKind(const QString& kind);
    QString scopeId() const { return scope_.id.isNull() ? QString() : scope_.id.toString(QUuid::WithoutBraces); }
    void setScopeId(const QString& id);
    bool followsLibrary() const { return followsLibrary_; }
    void setFollowsLibrary(bool follows);
    const MeetingChats::Scope& scope() const { return scope_; }
    void setScope(const MeetingChats::Scope& scope);

    QString title() const;
    QString explanation() const;
    QStringList examples() const;
    QString placeholder() const;
    int count() const { return int(conversation_.turns.size()); }
    bool answering() const { return conversation_.answering; }
    QString error() const { return conversation_.error.value_or(QString()); }
    QVariant contacts() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Whether Send is enabled for this draft: something but spaces and tabs, and no answer pending.
    Q_INVOKABLE bool canSend(const QString& draft) const;
    Q_INVOKABLE void ask(const QString& question);
    Q_INVOKABLE void clear();

signals:
    void scopeChanged();
    void countChanged();
    void conversationChanged();
    void contactsChanged();

private:
    void reload();

    QPointer<MeetingChats> chats_;
    QPointer<app::LibraryModel> library_;
    MeetingChats::Scope scope_ = MeetingChats::Scope::all();
    bool followsLibrary_ = false;
    MeetingChats::Conversation conversation_;
};

} // namespace attachments
