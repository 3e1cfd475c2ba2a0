#pragma once

#include <QList>
#include <QObject>
#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

namespace livepage {

// What the overlay needs of the indicator list shared with the sibling applications: the frames
// other processes published (y up), publishing its own, and hearing about changes. The start-up
// hands over the shared list; until then `LocalIndicatorBoard` serves this process alone.
class IndicatorBoard {
public:
    virtual ~IndicatorBoard() = default;
    // The frames of other processes that still run.
    virtual QList<QRectF> otherFrames() = 0;
    // Writes this process's entry, or removes it for none, and tells every observer.
    virtual void publish(const std::optional<QRectF>& frame) = 0;
    // Runs `handler` on the main thread after every publication, this process's included.
    virtual void observe(std::function<void()> handler) = 0;
};

// The list of this process alone: no other frames, and its own publications told to its observers.
class LocalIndicatorBoard : public IndicatorBoard {
public:
    QList<QRectF> otherFrames() override { return others; }
    void publish(const std::optional<QRectF>& frame) override;
    void observe(std::function<void()> handler) override { handlers_.push_back(std::move(handler)); }

    QList<QRectF> others; // tests put the frames of "other processes" here
    std::optional<QRectF> published;
    int publications = 0;

private:
    std::vector<std::function<void()>> handlers_;
};

// The overlay's frame inside the application: read by the meeting-detection prompt, announced by
// the signal veskaraOverlayFrameChanged (no arguments; listeners read frame()).
class OverlayFrameNotice : public QObject {
    Q_OBJECT
public:
    static OverlayFrameNotice& shared();
    static std::optional<QRectF> frame() { return shared().frame_; }
    // Sets the frame and emits the signal.
    void post(const std::optional<QRectF>& frame);

signals:
    void veskaraOverlayFrameChanged();

private:
    std::optional<QRectF> frame_;
};

} // namespace livepage
