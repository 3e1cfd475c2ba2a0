#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>

namespace support {
class TimerHandle;
}

namespace keltoui {

// The focus rule of a quiet one-line field (the settings search field): it refuses the keyboard
// focus until it is allowed, and is allowed for good by the first click into it, by Tab or
// Shift+Tab, by the first focus request, or 1.0 s after its window first became active while the
// field was in it. When the field arrives in a window, and again when that window first becomes
// active, a focus the window gave it by itself is taken away on the next turn. Main thread only.
class QuietFieldFocus : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QQuickItem* field READ field WRITE setField NOTIFY fieldChanged)
    // Every change after creation focuses the field once; the value it was created with is not
    // replayed.
    Q_PROPERTY(int focusRequest READ focusRequest WRITE setFocusRequest NOTIFY focusRequestChanged)
    Q_PROPERTY(bool focusAllowed READ focusAllowed NOTIFY focusAllowedChanged)
public:
    static constexpr std::chrono::milliseconds allowAfterActivation{1000};

    explicit QuietFieldFocus(QObject* parent = nullptr);
    ~QuietFieldFocus() override;

    QQuickItem* field() const { return field_; }
    void setField(QQuickItem* field);
    int focusRequest() const { return focusRequest_; }
    void setFocusRequest(int request);
    bool focusAllowed() const { return focusAllowed_; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void fieldChanged();
    void focusRequestChanged();
    void focusAllowedChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFocusAllowed();
    void activeFocusChanged();
    void movedToWindow(QQuickWindow* window);
    void resignIfAutoFocused(QQuickWindow* window);

    QPointer<QQuickItem> field_;
    QPointer<QQuickWindow> window_;
    QMetaObject::Connection keyObserver_;
    std::unique_ptr<support::TimerHandle> allowLater_;
    int focusRequest_ = 0;
    int lastFocusRequest_ = 0;
    bool complete_ = false;
    bool focusAllowed_ = false;
};

} // namespace keltoui
