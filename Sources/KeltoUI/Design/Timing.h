#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <functional>
#include <memory>

namespace support {
class Clock;
class TimerHandle;
} // namespace support

namespace keltoui {

// One pending wait on the interface clock (a test may set its own): starting it again or
// stopping it drops the wait before, so a superseded wait never fires.
class UiTimer {
public:
    UiTimer();
    ~UiTimer();

    void setClock(support::Clock& clock) { clock_ = &clock; }
    void start(std::chrono::milliseconds delay, QObject* context, std::function<void()> fire);
    void stop();

private:
    support::Clock* clock_;
    std::unique_ptr<support::TimerHandle> pending_;
};

// The wordmark's cursor blink: while `running`, `markVisible` flips every 0.6 s; every change
// of `running` shows the mark again at once and starts over.
class Blinker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool markVisible READ markVisible NOTIFY markVisibleChanged)
public:
    static constexpr std::chrono::milliseconds phase{600};

    explicit Blinker(QObject* parent = nullptr) : QObject(parent) {}

    void setClock(support::Clock& clock) { timer_.setClock(clock); }
    bool running() const { return running_; }
    void setRunning(bool running);
    bool markVisible() const { return markVisible_; }

signals:
    void runningChanged();
    void markVisibleChanged();

private:
    void scheduleFlip();
    void setMarkVisible(bool visible);

    UiTimer timer_;
    bool running_ = false;
    bool markVisible_ = true;
};

// When a hover tip shows: 0.35 s after the pointer entered, unless it left or re-entered in
// between; leaving hides it at once.
class HoverDelay : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    static constexpr std::chrono::milliseconds delay{350};

    explicit HoverDelay(QObject* parent = nullptr) : QObject(parent) {}

    void setClock(support::Clock& clock) { timer_.setClock(clock); }
    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    bool shown() const { return shown_; }

signals:
    void hoveredChanged();
    void shownChanged();

private:
    void setShown(bool shown);

    UiTimer timer_;
    bool hovered_ = false;
    bool shown_ = false;
};

} // namespace keltoui
