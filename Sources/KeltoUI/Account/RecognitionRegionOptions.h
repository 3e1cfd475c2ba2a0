#pragma once

#include "KeltoUI/Account/ZenthState.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// Display names of region keys: "eu" is "EU", "us" is "USA", any other key in upper case.
namespace RegionNames {
QString title(const QString& key);
}

// The region picker's options over ZenthState::region: automatic (value ""), a chosen key the
// account no longer allows, then every allowed key, those not yet available disabled. The picker
// shows `current` and moves only when the service's answer replaces the region. Main thread.
class RecognitionRegionOptions : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(keltoui::ZenthState* state READ state WRITE setState NOTIFY stateChanged)
    // Whether a region was loaded: without one the section shows nothing.
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool managed READ managed NOTIFY changed)
    Q_PROPERTY(int current READ current NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
public:
    struct Option {
        QString title;
        QString value;
        bool enabled = true;
        bool operator==(const Option&) const = default;
    };
    enum Role { TitleRole = Qt::UserRole + 1, ValueRole, EnabledRole };

    explicit RecognitionRegionOptions(QObject* parent = nullptr);

    static QList<Option> options(const zenthaccess::RecognitionRegion& region);
    // The position of the region's choice in its options (the automatic one when none is chosen).
    static int currentIndex(const zenthaccess::RecognitionRegion& region);

    ZenthState* state() const { return state_; }
    void setState(ZenthState* state);
    bool shown() const;
    bool managed() const;
    int current() const;
    QString note() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Sends the option's value (none for automatic); disabled options and a managed region send
    // nothing.
    Q_INVOKABLE void choose(int index);

signals:
    void stateChanged();
    void changed();

private:
    void reload();

    QPointer<ZenthState> state_;
    QList<Option> options_;
};

} // namespace keltoui
