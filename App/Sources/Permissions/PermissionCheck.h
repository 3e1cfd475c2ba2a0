#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace app {

// What a recording needs of the desktop, as the sound server answers: the microphone (a default
// source that is no monitor) and the sound of the other applications (the monitor of the default
// output). A server that refuses this process (access, a cookie it does not accept) gives
// `denied`; no server, or no such device, gives `unknown`. Nothing on Linux prompts, so `notAsked`
// never comes out of a check. One object for the whole run; `refresh()` asks the server on a
// worker thread and publishes on the main thread. Rows: the two items in their order.
class PermissionCheck : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int blockingCount READ blockingCount NOTIFY itemsChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)

public:
    enum class Status { granted, denied, notAsked, unknown };

    struct Item {
        QString id; // "mic" or "audio"
        QString title;
        QString purpose;
        Status status = Status::unknown;
        bool required = true;
        // The installed sound settings (a desktop entry) that the button starts; empty: no button.
        QString settingsURL;
        bool operator==(const Item&) const = default;
    };

    // What the server said, before the texts are added.
    struct Answer {
        Status microphone = Status::unknown;
        Status otherAudio = Status::unknown;
        bool operator==(const Answer&) const = default;
    };

    enum Role { IdRole = Qt::UserRole + 1, TitleRole, StatusRole, DetailRole, HasButtonRole, RequiredRole };

    explicit PermissionCheck(QObject* parent = nullptr);
    ~PermissionCheck() override;

    const QList<Item>& items() const { return items_; }
    // Assigning the same list notifies nobody.
    void setItems(const QList<Item>& items);
    // Required and denied, in list order.
    QList<Item> blocking() const;
    int blockingCount() const { return int(blocking().size()); }
    bool refreshing() const { return refreshing_; }

    // Asks the sound server again; the items change when its answer arrives (a refresh asked for
    // while one runs is run once more after it).
    Q_INVOKABLE void refresh();
    // Starts the sound settings of the item's row.
    Q_INVOKABLE void openSettings(const QString& id);

    // The items for an answer, with the sound settings `settingsEntry` (empty: none installed).
    static QList<Item> itemsFor(const Answer& answer, const QString& settingsEntry);
    // The row's sentence: the status's prefix, the purpose, a full stop.
    static QString detail(const Item& item);
    static QString statusName(Status status);
    // One query of the sound server named by the environment (PULSE_SERVER, else the user's
    // own); blocks for at most `timeoutMs`.
    static Answer ask(int timeoutMs = 3000);
    // The first installed sound-settings desktop entry on the XDG data folders, else empty.
    static QString soundSettingsEntry();

    // How an answer is made and a desktop entry started; replaced by tests.
    std::function<Answer()> query;
    // Whether a recording has heard the meeting app's sound ("systemAudioConfirmed", which the
    // recorder sets).
    std::function<bool()> heard;
    std::function<void(const QString& entry)> launch;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void itemsChanged();
    void refreshingChanged();
    // A refresh's answer has been published (also when nothing changed).
    void refreshed();

private:
    void finished(const Answer& answer, const QString& entry);

    QList<Item> items_;
    bool refreshing_ = false;
    bool again_ = false;
    std::shared_ptr<bool> alive_;
};

} // namespace app
