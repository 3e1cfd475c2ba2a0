#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace support {
class Clock;
class TimerHandle;
} // namespace support

namespace keltoui {

// The jump from a search result to its row: `flash` clears the lit anchor at once, publishes the
// new one 0.15 s later (the pane has been selected and built by then; the scroll reader centres the
// row and the row's tint fades in) and clears it again 2 s after that. A later flash supersedes
// the steps of an earlier one. One instance per process (QML singleton `SettingsHighlight`).
// Main thread only.
class SettingsHighlight : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The anchor lit at the moment; empty when none (anchors are never empty).
    Q_PROPERTY(QString anchor READ anchor NOTIFY anchorChanged)
public:
    static constexpr std::chrono::milliseconds publishDelay{150};
    static constexpr std::chrono::milliseconds litFor{2000};

    // No default argument: Qt 6.4 would build a QML instance of its own instead of create().
    explicit SettingsHighlight(QObject* parent);
    ~SettingsHighlight() override;

    static SettingsHighlight& shared();
    static SettingsHighlight* create(QQmlEngine*, QJSEngine*);

    // The clock the steps wait on; by default the views' clock at the time of each flash.
    void setClock(support::Clock& clock) { clock_ = &clock; }

    QString anchor() const { return anchor_; }

    // Starts a jump highlight; without an anchor it only cancels a pending one and clears the lit row.
    void flash(const std::optional<QString>& anchor);
    // The same from views: an empty text is no anchor.
    Q_INVOKABLE void flashAnchor(const QString& anchor);

signals:
    void anchorChanged();

private:
    void setAnchor(const QString& anchor);
    support::Clock& clock() const;

    support::Clock* clock_ = nullptr;
    std::unique_ptr<support::TimerHandle> pending_;
    quint64 generation_ = 0;
    QString anchor_;
};

} // namespace keltoui
