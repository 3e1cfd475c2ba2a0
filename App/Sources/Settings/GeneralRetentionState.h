#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <functional>
#include <memory>

namespace storage {
class AppDatabase;
}

namespace app {

class RecorderController;
class TranscriptionSettings;

// The general pane's retention rows: how long audio stays (stored at once, then the purge runs),
// and how long transcripts and summaries stay. A shorter period that would clear meetings now
// asks first with their count; "Löschen" stores it and purges at once, "Abbrechen" changes
// nothing. When the count cannot be made nothing is stored and `problem` says so (the purge would
// otherwise delete content the user never confirmed). Over the start-up's objects (Services)
// unless `use` gives others. "Now" from the views' clock. Main thread.
class GeneralRetentionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList audioOptions READ audioOptions CONSTANT)
    Q_PROPERTY(QVariantList contentOptions READ contentOptions CONSTANT)
    Q_PROPERTY(int audioDays READ audioDays NOTIFY audioDaysChanged)
    Q_PROPERTY(int contentDays READ contentDays NOTIFY contentDaysChanged)
    // The confirmation is shown while this is above 0: the meetings the chosen period clears now.
    Q_PROPERTY(int pendingCount READ pendingCount NOTIFY pendingChanged)
    Q_PROPERTY(QString confirmation READ confirmation NOTIFY pendingChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    // What the last purge deleted (the recorder's message), empty when nothing.
    Q_PROPERTY(QString message READ message NOTIFY messageChanged)

public:
    explicit GeneralRetentionState(QObject* parent = nullptr);
    void use(TranscriptionSettings* settings, RecorderController* recorder,
             std::shared_ptr<storage::AppDatabase> database);

    QVariantList audioOptions() const;
    QVariantList contentOptions() const;
    int audioDays() const;
    int contentDays() const;
    int pendingCount() const { return pendingCount_; }
    QString confirmation() const;
    const QString& problem() const { return problem_; }
    QString message() const;

    Q_INVOKABLE void chooseAudio(int days);
    Q_INVOKABLE void chooseContent(int days);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void audioDaysChanged();
    void contentDaysChanged();
    void pendingChanged();
    void problemChanged();
    void messageChanged();

private:
    void setPending(int days, int count);
    void setProblem(const QString& problem);
    void purge();

    QPointer<TranscriptionSettings> settings_;
    QPointer<RecorderController> recorder_;
    std::shared_ptr<storage::AppDatabase> database_;
    QList<QMetaObject::Connection> connections_;
    int pendingDays_ = 0;
    int pendingCount_ = 0;
    QString problem_;
};

} // namespace app
