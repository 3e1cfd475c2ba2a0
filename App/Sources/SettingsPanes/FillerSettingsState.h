#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QSettings;

namespace storage {
class AppDatabase;
}

namespace app {

// The filler-word group of the dictionary pane: the user's own filler words (stored trimmed and in
// lower case under "fillerWords", applied and shared through FillerWords::apply), and the words
// that often stand alone before a comma in the stored transcripts as suggestions. The list follows
// every change announced in the process (the sibling application's too). The suggestion scan reads
// every stored segment, so it runs on a worker and publishes here; at most one runs at a time, and
// changes during a scan are followed by one more. Main thread.
class FillerSettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY libraryChanged)
    Q_PROPERTY(QObject* settings READ settingsObject WRITE setSettingsObject NOTIFY libraryChanged)
    Q_PROPERTY(QStringList words READ words NOTIFY wordsChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY draftChanged)
    // [{word, count}], most frequent first.
    Q_PROPERTY(QVariantList suggestions READ suggestions NOTIFY suggestionsChanged)

public:
    explicit FillerSettingsState(QObject* parent = nullptr);

    QObject* library() const { return library_; }
    void setLibrary(QObject* library);
    QObject* settingsObject() const { return settings_; }
    void setSettingsObject(QObject* settings);
    // Tests: the database and defaults without the application's objects.
    void use(std::shared_ptr<storage::AppDatabase> database, std::shared_ptr<QSettings> defaults);

    QStringList words() const { return words_; }
    QString draft() const { return draft_; }
    void setDraft(const QString& text);
    bool canAdd() const;
    QVariantList suggestions() const;
    // Counts of the last scan; the scan in flight replaces them when it ends.
    bool scanning() const { return scanning_; }

    Q_INVOKABLE void add(const QString& word);
    Q_INVOKABLE void addDraft() { add(draft_); }
    Q_INVOKABLE void remove(const QString& word);
    Q_INVOKABLE void refreshSuggestions();

signals:
    void libraryChanged();
    void wordsChanged();
    void draftChanged();
    void suggestionsChanged();

private:
    QSettings* defaults() const;
    void readWords();
    void apply(const QStringList& words);

    QPointer<QObject> library_;
    QPointer<QObject> settings_;
    std::shared_ptr<storage::AppDatabase> database_;
    std::shared_ptr<QSettings> ownDefaults_;
    QStringList words_;
    QString draft_;
    QList<std::pair<QString, int>> suggestions_;
    bool scanning_ = false;
    // A change came while a scan ran: one more scan follows it, and only its result is shown.
    bool rescan_ = false;
};

} // namespace app
