#pragma once

#include "Storage/Library/OrganisationRecords.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace storage {
class AppDatabase;
}

namespace app {

class TemplateEditorState;

// The summary templates pane: the stored templates by name, the presets that can be added, a new
// template started from the default one, the editor of one template at a time, and deleting after
// a confirmation, one template always remaining. Reads the library each time it is shown and after
// its own changes. Main thread; every store call is one short synchronous transaction.
class TemplateSettingsState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(int count READ count NOTIFY listChanged)
    Q_PROPERTY(QVariantList presets READ presets NOTIFY listChanged)
    Q_PROPERTY(QString error READ errorText NOTIFY errorChanged)
    Q_PROPERTY(QObject* editor READ editor NOTIFY editorChanged)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)
    Q_PROPERTY(QString deletingTitle READ deletingTitle NOTIFY deletingChanged)

public:
    enum Role { TemplateIdRole = Qt::UserRole + 1, NameRole, SectionsTextRole };

    explicit TemplateSettingsState(QObject* parent = nullptr);
    ~TemplateSettingsState() override;

    QObject* library() const { return library_; }
    void setLibrary(QObject* library);
    void setDatabase(std::shared_ptr<storage::AppDatabase> database) { database_ = std::move(database); }

    int count() const { return int(templates_.size()); }
    const QList<storage::Template>& templates() const { return templates_; }
    QVariantList presets() const;
    QString errorText() const { return error_.value_or(QString()); }
    QObject* editor() const;
    TemplateEditorState* editorState() const { return editor_.get(); }
    bool deleting() const { return deleting_.has_value(); }
    QString deletingTitle() const;

    // "1 Abschnitt", else the count and " Abschnitte".
    static QString sectionsText(qsizetype count);

    // Seeds the default template into an empty library, then reads the list.
    Q_INVOKABLE void load();
    Q_INVOKABLE void addPreset(int index);
    // Opens the editor on a new template from the default one; nothing is stored before saving.
    Q_INVOKABLE void addTemplate();
    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void closeEditor();
    Q_INVOKABLE void askDelete(int row);
    Q_INVOKABLE void cancelDelete();
    Q_INVOKABLE void confirmDelete();
    // Stores the template; true on success (the error is cleared), else the error is set.
    bool save(const storage::Template& summaryTemplate);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void libraryChanged();
    void listChanged();
    void errorChanged();
    void editorChanged();
    void deletingChanged();

private:
    void setError(const std::optional<QString>& error);
    void open(const storage::Template& summaryTemplate);

    QPointer<QObject> library_;
    std::shared_ptr<storage::AppDatabase> database_;
    QList<storage::Template> templates_;
    std::optional<QString> error_;
    std::optional<storage::Template> deleting_;
    std::unique_ptr<TemplateEditorState> editor_;
};

// The editor sheet's working copy of one template: name, purpose and its sections, moved up,
// removed and added; "Sichern" only with a name that is not blank and at least one section. A
// failed save keeps the sheet open with the edit and the failure text. Main thread.
class TemplateEditorState : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the templates pane")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString purpose READ purpose WRITE setPurpose NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    enum Role { TitleRole = Qt::UserRole + 1, DescriptionRole, FirstRole };

    TemplateEditorState(storage::Template working, TemplateSettingsState& pane);

    const storage::Template& working() const { return working_; }
    QString name() const { return working_.name; }
    void setName(const QString& name);
    QString purpose() const { return working_.purpose; }
    void setPurpose(const QString& purpose);
    bool canSave() const;
    QString errorText() const { return error_.value_or(QString()); }
    int count() const { return int(working_.sections.size()); }

    Q_INVOKABLE void setTitle(int index, const QString& title);
    Q_INVOKABLE void setDescription(int index, const QString& description);
    Q_INVOKABLE void moveUp(int index);
    Q_INVOKABLE void removeSection(int index);
    Q_INVOKABLE void addSection();
    // Stores the working copy; the sheet closes on success only.
    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void changed();

private:
    storage::Template working_;
    TemplateSettingsState& pane_;
    std::optional<QString> error_;
};

} // namespace app
