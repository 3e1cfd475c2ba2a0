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

// The wordmark's cursor blink: while `running`, `markVisible` flips every 0.6 s; every change
// of `running` shows the mark again at once and starts over.
class Blinker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(bool markVisible READ markVisible NOTIFY markVisibleChanged)
public:
    static constexpr std::chrono::milliseconds phase{600};

    explicit Blinker(QObject* parent = nullptr);
    ~Blinker() override;

    void setClock(support::Clock& clock) { clock_ = &clock; }
    bool running() const { return running_; }
    void setRunning(bool running);
    bool markVisible() const { return markVisible_; }

signals:
    void runningChanged();
    void markVisibleChanged();

private:
    void restart();
    void scheduleFlip();
    void setMarkVisible(bool visible);

    support::Clock* clock_;
    std::unique_ptr<support::TimerHandle> timer_;
    bool running_ = false;
    bool markVisible_ = true;
};

} // namespace keltoui
