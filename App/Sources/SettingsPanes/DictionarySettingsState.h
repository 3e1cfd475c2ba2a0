#pragma once

#include "Storage/People/TaskRecords.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <functional>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace storage {
class AppDatabase;
}

namespace app {

class LibraryModel;

// The dictionary pane: the library's terms with their misspellings and scopes, filtered by scope,
// added from the two fields, moved to another scope and deleted. Reloads whenever a term is saved
// or deleted anywhere in the process (the sibling application's changes arrive that way too).
// A failed add keeps both fields; failed adds, scope changes and deletions are shown in `problem`,
// and so is what the shared dictionary brought that was not taken. Adding a term and moving it
// correct the stored library: that runs on a worker thread (`working` meanwhile), and the mirror
// files of the meetings whose title or summary changed are rewritten. A term from the sibling
// whose correction was kept can have it taken back (`revert`). Main thread.
class DictionarySettingsState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* library READ libraryObject WRITE setLibraryObject NOTIFY libraryChanged)
    Q_PROPERTY(QString newTerm READ newTerm WRITE setNewTerm NOTIFY fieldsChanged)
    Q_PROPERTY(QString newAliases READ newAliases WRITE setNewAliases NOTIFY fieldsChanged)
    Q_PROPERTY(QString newScope READ newScope WRITE setNewScope NOTIFY fieldsChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY fieldsChanged)
    // "all", "global" or a scope id.
    Q_PROPERTY(QString shown READ shown WRITE setShown NOTIFY listChanged)
    Q_PROPERTY(QString countText READ countText NOTIFY listChanged)
    Q_PROPERTY(QVariantList filterChoices READ filterChoices NOTIFY listChanged)
    Q_PROPERTY(QVariantList scopeOptions READ scopeOptions NOTIFY listChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    // The mirror writer; none: no mirror file is rewritten.
    Q_PROPERTY(QObject* mirror READ mirror WRITE setMirror NOTIFY mirrorChanged)
    // An add, move or take-back is running on the worker; the pane waits for it.
    Q_PROPERTY(bool working READ working NOTIFY workingChanged)

public:
    enum Role {
        TermIdRole = Qt::UserRole + 1,
        TermRole,
        AliasesTextRole,
        ScopeIdRole,
        ScopeLabelRole,
        EditableRole,
        RevertibleRole
    };

    explicit DictionarySettingsState(QObject* parent = nullptr);

    QObject* libraryObject() const;
    void setLibraryObject(QObject* library);

    QString newTerm() const { return newTerm_; }
    void setNewTerm(const QString& text);
    QString newAliases() const { return newAliases_; }
    void setNewAliases(const QString& text);
    QString newScope() const { return newScope_; }
    void setNewScope(const QString& scopeId);
    bool canAdd() const;
    QString shown() const { return shown_; }
    void setShown(const QString& filter);
    QString countText() const;
    QVariantList filterChoices() const;
    QVariantList scopeOptions() const;
    QString problem() const;
    QObject* mirror() const { return mirror_; }
    void setMirror(QObject* mirror);
    bool working() const { return working_; }
    const QList<storage::DictionaryTerm>& terms() const { return terms_; }
    const QList<storage::DictionaryTerm>& shownTerms() const { return shownTerms_; }

    // The misspelling pieces of the field: split at commas, spaces and tabs trimmed, empty ones
    // left out; one empty piece when none remains.
    static QStringList misspellings(const QString& field);
    // The filter's scopes: the names of the terms' scopes that the library knows, in code-point
    // order.
    QList<std::pair<QUuid, QString>> filterScopes() const;

    Q_INVOKABLE void reload();
    Q_INVOKABLE void add();
    // Empty: all meetings.
    Q_INVOKABLE void changeScope(int row, const QString& scopeId);
    Q_INVOKABLE void remove(int row);
    // Gives back the texts the term's kept correction replaced (where nobody edited them since).
    Q_INVOKABLE void revert(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void libraryChanged();
    void fieldsChanged();
    void listChanged();
    void problemChanged();
    void mirrorChanged();
    void workingChanged();
    // A job of the worker has ended and its result is shown.
    void finished();

private:
    void refilter();
    void setProblem(const QString& problem);
    // Runs `job` on the worker; `done` gets its failure (empty: none) and the changed meetings
    // back on this thread. False while another job runs.
    bool runJob(std::function<QSet<QUuid>()> job, std::function<void(const QString& failure)> done);
    std::optional<QString> nameOf(const QUuid& id) const;

    QPointer<LibraryModel> library_;
    std::shared_ptr<storage::AppDatabase> database_;
    QList<storage::DictionaryTerm> terms_;
    QList<storage::DictionaryTerm> shownTerms_;
    QString newTerm_;
    QString newAliases_;
    QString newScope_;
    QString shown_ = QStringLiteral("all");
    QString problem_;
    QPointer<QObject> mirror_;
    bool working_ = false;
    QSet<QString> revertible_;
    QMetaObject::Connection structureConnection_;
};

} // namespace app
