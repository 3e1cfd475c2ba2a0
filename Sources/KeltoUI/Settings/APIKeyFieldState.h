#pragma once

#include "Storage/Keychain/APIKeys.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace keltoui {

// What the API key field shows and does for one provider account ("soniox", "openrouter"): the key
// in effect shown masked, entry of a new key, replacement, removal with its confirmation, and
// whether this application keeps an own key beside the one shared with the sibling application.
// Keys go through storage::APIKeys only; the field never shows, logs or keeps a stored key beyond
// its last three characters (the draft lives until it is saved or dropped). Store failures become
// the error line; nothing is thrown. The view `APIKeyField` lays it out. Main thread only.
class APIKeyFieldState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY settingsChanged)
    Q_PROPERTY(QString purpose READ purpose WRITE setPurpose NOTIFY settingsChanged)
    Q_PROPERTY(QString account READ account WRITE setAccount NOTIFY settingsChanged)
    // The sibling application that may share the key, by name ("tarnello"); empty for none.
    Q_PROPERTY(QString companion READ companion WRITE setCompanion NOTIFY settingsChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY stateChanged)
    Q_PROPERTY(bool hasStored READ hasStored NOTIFY stateChanged)
    Q_PROPERTY(QString maskedKey READ maskedKey NOTIFY stateChanged)
    Q_PROPERTY(bool ownOnly READ ownOnly NOTIFY stateChanged)
    Q_PROPERTY(bool replacing READ replacing NOTIFY stateChanged)
    Q_PROPERTY(bool confirmRemove READ confirmRemove NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool entryMode READ entryMode NOTIFY stateChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(QString purposeLine READ purposeLine NOTIFY stateChanged)
    Q_PROPERTY(bool showsOwnKeyRow READ showsOwnKeyRow NOTIFY stateChanged)
    Q_PROPERTY(QString ownKeyLabel READ ownKeyLabel NOTIFY settingsChanged)
    Q_PROPERTY(QString ownKeyTip READ ownKeyTip NOTIFY stateChanged)
    Q_PROPERTY(QString removeTitle READ removeTitle NOTIFY settingsChanged)
    Q_PROPERTY(QString removeMessage READ removeMessage NOTIFY stateChanged)
public:
    explicit APIKeyFieldState(QObject* parent = nullptr);

    // The key store every field uses unless given its own; set once at start-up.
    static void useKeys(const std::optional<storage::APIKeys>& keys);
    void setKeys(const storage::APIKeys& keys);
    // Overrides the installation test of the companion (tests); by default CompanionApp::isInstalled.
    void setCompanionInstalled(std::function<bool()> installed) { installedTest_ = std::move(installed); }

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QString purpose() const { return purpose_; }
    void setPurpose(const QString& purpose);
    QString account() const { return account_; }
    void setAccount(const QString& account);
    QString companion() const { return companion_; }
    void setCompanion(const QString& companion);

    QString draft() const { return draft_; }
    void setDraft(const QString& draft);
    bool hasStored() const { return stored_.has_value(); }
    // Ten bullets and the last three characters of the key in effect (all of a shorter one).
    QString maskedKey() const;
    bool ownOnly() const { return ownOnly_; }
    bool replacing() const { return replacing_; }
    bool confirmRemove() const { return confirmRemove_; }
    QString error() const { return error_; }

    bool entryMode() const { return !stored_ || replacing_; }
    bool canSave() const { return !draft_.isEmpty(); }
    // The purpose, with "In <companion> gilt derselbe Schlüssel." when the companion is installed.
    QString purposeLine() const;
    bool showsOwnKeyRow() const;
    QString ownKeyLabel() const;
    QString ownKeyTip() const;
    QString removeTitle() const;
    QString removeMessage() const;

    static QString masked(const QString& key);

    // Reads the key in effect and whether it is an own one (the key row came into view); the
    // draft and the error stay.
    Q_INVOKABLE void load();
    // Stores the draft as typed (the store trims it): into the shared store, or into this
    // application's own store while `ownOnly`. Nothing with an empty draft.
    Q_INVOKABLE void save();
    Q_INVOKABLE void beginReplace();
    Q_INVOKABLE void cancelReplace();
    Q_INVOKABLE void askRemove();
    Q_INVOKABLE void dismissRemove();
    // Deletes the key in effect: the own key when there is one (the shared key applies again),
    // else the shared key.
    Q_INVOKABLE void remove();
    // The own-key switch; shows the store's answer afterwards, not the requested value.
    Q_INVOKABLE void switchOwnership(bool ownOnly);

signals:
    void settingsChanged();
    void stateChanged();
    // After every save, removal or switch, whether it worked or not: what depends on the key reloads.
    void keyChanged();
    // "Ersetzen": the secure field is shown and wants the focus.
    void focusRequested();

private:
    bool companionInstalled() const;
    std::optional<storage::APIKeys> keys() const;
    template <class Operation> void change(Operation operation);
    void reload();

    std::optional<storage::APIKeys> keys_;
    std::function<bool()> installedTest_;
    QString title_;
    QString purpose_;
    QString account_;
    QString companion_;
    QString draft_;
    std::optional<QString> stored_;
    bool ownOnly_ = false;
    bool replacing_ = false;
    bool confirmRemove_ = false;
    bool installed_ = false;
    QString error_;
};

} // namespace keltoui
