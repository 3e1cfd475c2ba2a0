#pragma once

#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/People/ContactEditor.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

// The library's pending new-person request for the main window: while `requestId` is set the
// window shows a sheet for `name`; `dismiss` clears that request (a newer one stays).
class NewPersonRequests : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY changed)
    Q_PROPERTY(QString requestId READ requestId NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)

public:
    explicit NewPersonRequests(QObject* parent = nullptr);
    QObject* library() const { return library_; }
    void setLibrary(QObject* library);
    QString requestId() const;
    QString name() const;
    Q_INVOKABLE void dismiss(const QString& requestId);

signals:
    void changed();

private:
    QPointer<LibraryModel> library_;
    QMetaObject::Connection connection_;
};

// The sheet for a name the library does not know: map it to a known person (a dictionary
// correction from the name to that person's spelling) or create the person through the contact
// form. Writes nothing for an empty name unless a person is created.
class NewPersonSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(bool creating READ creating NOTIFY creatingChanged)
    Q_PROPERTY(QVariantList candidates READ candidates NOTIFY candidatesChanged)
    Q_PROPERTY(app::ContactEditorState* editor READ editor CONSTANT)

public:
    explicit NewPersonSheetState(QObject* parent = nullptr);

    // Levenshtein distance of the lower-cased strings in user-perceived characters.
    static int distance(const QString& a, const QString& b);
    // The contacts offered: with a query, every other contact whose name contains it (case and
    // locale ignored) in the pool's order; without, the six names nearest to `name`.
    static QList<storage::Contact> candidatesOf(const QList<storage::Contact>& contacts, const QString& name,
                                                const QString& search);
    // The spelling a correction from `name` points to: the whole name, or for a single typed word
    // the nearest word of the person's name (the first at equal distance).
    static QString spellingFor(const QString& name, const QString& personName);

    QObject* library() const { return library_; }
    void setLibrary(QObject* library);
    QString name() const { return name_; }
    void setName(const QString& name);
    QString search() const { return search_; }
    void setSearch(const QString& search);
    bool creating() const { return creating_; }
    QVariantList candidates() const;
    ContactEditorState* editor() { return &editor_; }

    // Maps the name to the contact; true when the sheet may close.
    Q_INVOKABLE bool choose(const QString& contactId);
    Q_INVOKABLE void startCreating();
    // Creates the person from the form; true when it worked (the sheet closes), else the form
    // keeps its input and shows the error.
    Q_INVOKABLE bool saveCreated();

signals:
    void libraryChanged();
    void nameChanged();
    void searchChanged();
    void creatingChanged();
    void candidatesChanged();

private:
    void correctSpelling(const storage::Contact& contact);

    QPointer<LibraryModel> library_;
    QMetaObject::Connection peopleConnection_;
    QString name_;
    QString search_;
    bool creating_ = false;
    ContactEditorState editor_;
};

} // namespace app
