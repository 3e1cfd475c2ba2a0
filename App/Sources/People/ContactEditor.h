#pragma once

#include "Storage/People/Contact.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace storage {
class AppDatabase;
}

namespace app {

// The working copy of the contact form: name, other spellings (one comma-separated line),
// company, role and e-mail, as typed. Stores nothing itself: its caller decides what "Sichern"
// does and tells it the outcome; a failure keeps the form open with what was typed.
class ContactEditorState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER name_ NOTIFY inputChanged)
    Q_PROPERTY(QString aliases MEMBER aliases_ NOTIFY inputChanged)
    Q_PROPERTY(QString company MEMBER company_ NOTIFY inputChanged)
    Q_PROPERTY(QString role MEMBER role_ NOTIFY inputChanged)
    Q_PROPERTY(QString email MEMBER email_ NOTIFY inputChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY inputChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit ContactEditorState(QObject* parent = nullptr);

    // The pieces of the comma-separated line: empty pieces dropped, spaces and tabs trimmed;
    // duplicates and case stay.
    static QStringList aliasesFrom(const QString& text);
    // `stored` with only the fields in which `edited` differs from `original`, so that a change
    // made elsewhere to another field while the form was open stays.
    static storage::Contact changedFields(const storage::Contact& original, const storage::Contact& edited,
                                          const storage::Contact& stored);
    // Writes the fields the user changed onto the stored row in one write; a contact without a
    // row is written whole. Throws the database's error.
    static void saveChanges(storage::AppDatabase& database, const storage::Contact& original,
                            const storage::Contact& edited);

    // Fills the form from `contact` (the other spellings joined by ", "); clears the error.
    void load(const storage::Contact& contact);
    const storage::Contact& original() const { return original_; }
    // The working copy as "Sichern" hands it over: name trimmed, spellings split, empty company,
    // role and e-mail absent; id, own flag, creation time and system card unchanged.
    storage::Contact finished() const;
    bool canSave() const;
    QString error() const { return error_; }
    void setError(const QString& error);

signals:
    void inputChanged();
    void errorChanged();

private:
    storage::Contact original_;
    QString name_;
    QString aliases_;
    QString company_;
    QString role_;
    QString email_;
    QString error_;
};

} // namespace app
