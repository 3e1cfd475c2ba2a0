#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QVariantList>

namespace livepage {

// The design pane's capsule rows: shown at all ("overlayEnabled", default on), where
// ("overlayPosition", default "topCenter"; "Eigene Position" only listed while it is stored, as it
// comes from a drag) and on which screen ("overlayScreen", default "builtIn"). Every change is
// stored at once and the capsule re-evaluates (LiveContext::refreshOverlay). Settings through
// LiveContext. Main thread.
class OverlaySettingsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(QString position READ position WRITE setPosition NOTIFY changed)
    // {value, title} per position in the picker's order.
    Q_PROPERTY(QVariantList positions READ positions NOTIFY changed)
    Q_PROPERTY(QString screen READ screen WRITE setScreen NOTIFY changed)

public:
    explicit OverlaySettingsState(QObject* parent = nullptr);

    bool enabled() const;
    // The stored position's raw value; anything that names no position reads as "topCenter".
    QString position() const;
    QVariantList positions() const;
    QString screen() const;

    void setEnabled(bool enabled);
    // A value that names no position, or "custom" (reached only by dragging), is refused.
    void setPosition(const QString& position);
    void setScreen(const QString& screen);
    // Reads the settings again (the capsule may have been dragged meanwhile).
    Q_INVOKABLE void reload();

signals:
    void changed();

private:
    void store(const char* key, const QVariant& value);
};

} // namespace livepage
