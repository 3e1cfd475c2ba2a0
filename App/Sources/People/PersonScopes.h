#pragma once

#include "App/Sources/MainWindow/LibraryModel.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace app {

// The library a people view works on: the one it was given, else the installed one.
LibraryModel* peopleLibrary(const QPointer<LibraryModel>& given);

// The items of the menu that assigns one person to whole areas and single projects. Reads the
// person's assignments each time it is rebuilt (a failed read: nothing checked); a switch writes
// one membership and then says `changed`, whether the write worked or not.
class PersonScopeMenuItems : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QString contactId READ contactId WRITE setContactId NOTIFY contactIdChanged)
    Q_PROPERTY(bool hasAreas READ hasAreas NOTIFY rebuilt)

public:
    // "none": the single "Noch keine Bereiche"; "heading": an area's name; "area": "Ganzer
    // Bereich" of the area above; "project": one project of it.
    enum Role { KindRole = Qt::UserRole + 1, TextRole, ScopeIdRole, CheckedRole };
    struct Item {
        QString kind;
        QString text;
        QUuid scopeId;
        bool checked = false;
        bool operator==(const Item&) const = default;
    };

    explicit PersonScopeMenuItems(QObject* parent = nullptr);

    static QList<Item> itemsOf(const storage::LibraryStructure& structure, const storage::ContactScopes& scopes);

    QObject* library() const { return library_; }
    void setLibrary(QObject* library);
    QString contactId() const { return contactId_.isNull() ? QString() : contactId_.toString(QUuid::WithoutBraces); }
    void setContactId(const QString& id);
    bool hasAreas() const;
    const QList<Item>& items() const { return items_; }

    // Reads the assignments anew (the menu calls it when it opens).
    Q_INVOKABLE void rebuild();
    // Sets the membership of the item at `row` to `member`; calls `changed` afterwards.
    Q_INVOKABLE void setMember(int row, bool member);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void libraryChanged();
    void contactIdChanged();
    void rebuilt();
    void changed();

private:
    QPointer<LibraryModel> library_;
    QUuid contactId_;
    QList<Item> items_;
};

// The "Projekte" block of a person's page: one line naming the person's assignments. Reloads when
// the contact changes, when the library structure changes and when `reload` is called (after a
// switch in its own menu).
class PersonScopesRowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QString contactId READ contactId WRITE setContactId NOTIFY contactIdChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY scopesChanged)
    Q_PROPERTY(bool hasNames READ hasNames NOTIFY scopesChanged)
    Q_PROPERTY(bool hasAreas READ hasAreas NOTIFY structureChanged)

public:
    explicit PersonScopesRowState(QObject* parent = nullptr);

    // The names of the assignments in the structure's order: an area as its name, a project as
    // "Area › Project"; ids the structure lacks are left out.
    static QStringList names(const storage::LibraryStructure& structure, const storage::ContactScopes& scopes);

    QObject* library() const { return library_; }
    void setLibrary(QObject* library);
    QString contactId() const { return contactId_.isNull() ? QString() : contactId_.toString(QUuid::WithoutBraces); }
    void setContactId(const QString& id);
    QString summary() const;
    bool hasNames() const;
    bool hasAreas() const;

    Q_INVOKABLE void reload();

signals:
    void libraryChanged();
    void contactIdChanged();
    void scopesChanged();
    void structureChanged();

private:
    void follow();

    QPointer<LibraryModel> library_;
    QUuid contactId_;
    storage::ContactScopes scopes_;
    QMetaObject::Connection structureConnection_;
};

// The people of one area or project, read when the scope id is set (not followed afterwards);
// `open` shows one of them on the people page.
class ScopePeopleLineState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QString scopeId READ scopeId WRITE setScopeId NOTIFY scopeIdChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, ContactIdRole };

    explicit ScopePeopleLineState(QObject* parent = nullptr);

    QObject* library() const { return library_; }
    void setLibrary(QObject* library);
    QString scopeId() const { return scopeId_.isNull() ? QString() : scopeId_.toString(QUuid::WithoutBraces); }
    void setScopeId(const QString& id);
    int count() const { return int(people_.size()); }
    const QList<storage::Contact>& people() const { return people_; }

    Q_INVOKABLE void load();
    // Selects the person of `row` and shows the people page.
    Q_INVOKABLE void open(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void libraryChanged();
    void scopeIdChanged();
    void countChanged();

private:
    QPointer<LibraryModel> library_;
    QUuid scopeId_;
    QList<storage::Contact> people_;
};

} // namespace app
