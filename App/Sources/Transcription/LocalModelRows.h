#pragma once

#include "LocalTranscription/LocalModelInstaller.h"

#include <QAbstractListModel>
#include <QQmlEngine>
#include <memory>

namespace app {

// The rows of the transcription pane that fetch the on-device speech models, one per model in
// the order of `allLocalSpeechModels`: the model's label, its name as help text, and its install
// state with what the row offers (download, progress with cancel, retry, or "Geladen"). Owns its
// installer: a new set of rows learns the files on disk through `refresh()`. Main thread only.
class LocalModelRows : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role {
        ModelRole = Qt::UserRole + 1, // raw value: "live", "final"
        LabelRole,                    // "Sprachmodell live"
        HelpRole,                     // the model's name
        StateRole,                    // "downloading", "failed", "missing", "installed"
        FractionRole,                 // downloading: 0...1
        MessageRole,                  // failed: the cause, shown as the retry button's help text
        DownloadTextRole,             // "Laden (620 MB)"
    };

    explicit LocalModelRows(QObject* parent = nullptr);
    LocalModelRows(std::shared_ptr<localtranscription::LocalSpeechEngine> engine, support::Clock& clock,
                   QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE void refresh() { installer_->refresh(); }
    Q_INVOKABLE void install(const QString& model) { installer_->install(model); }
    Q_INVOKABLE void cancel(const QString& model) { installer_->cancel(model); }

    localtranscription::LocalModelInstaller& installer() { return *installer_; }
    // The engine of rows made from now on by QML; none: the shared engine (tests, the gallery).
    static void useEngine(std::shared_ptr<localtranscription::LocalSpeechEngine> engine);
    // The fixed download size of a model in the file style of the byte-count formatter: decimal
    // units, "1,15 GB", "620 MB".
    static QString sizeText(qint64 bytes);

private:
    localtranscription::LocalModelInstaller* installer_;
};

} // namespace app
