#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

namespace support {
class Clock;
class TimerHandle;
} // namespace support

namespace keltoui {

// When a hover tip shows: 0.35 s after the pointer entered, unless it left or re-entered in
// between; leaving hides it at once.
class HoverDelay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    static constexpr std::chrono::milliseconds delay{350};

    explicit HoverDelay(QObject* parent = nullptr);
    ~HoverDelay() override;

    void setClock(support::Clock& clock) { clock_ = &clock; }
    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    bool shown() const { return shown_; }

signals:
    void hoveredChanged();
    void shownChanged();

private:
    void setShown(bool shown);

    support::Clock* clock_;
    std::unique_ptr<support::TimerHandle> pending_;
    bool hovered_ = false;
    bool shown_ = false;
};

} // namespace keltoui
