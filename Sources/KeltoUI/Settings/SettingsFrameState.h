#pragma once

#include "SettingsArea.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class QSettings;

namespace keltoui {

class SettingsPanes;

// The settings window's own state: the selected area, kept in the user default "settingsPane"
// (its raw value; anything else opens `general`), the window title (the area's title) and the
// sections of the selected area's pane from the registry. The frame `SettingsFrame` lays it out.
class SettingsFrameState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString selection READ selectionText WRITE setSelectionText NOTIFY selectionChanged)
    Q_PROPERTY(QString title READ title NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
public:
    static constexpr SettingsArea defaultArea = SettingsArea::general;

    explicit SettingsFrameState(QObject* parent = nullptr);
    // Over other settings and another registry (tests).
    SettingsFrameState(std::shared_ptr<QSettings> settings, SettingsPanes* panes, QObject* parent = nullptr);
    ~SettingsFrameState() override;

    SettingsArea selection() const { return selection_; }
    void setSelection(SettingsArea area);
    QString selectionText() const { return toString(selection_); }
    // An unknown raw value leaves the selection as it is.
    void setSelectionText(const QString& raw);
    QString title() const;
    QVariantList sections() const;

    // Reads "settingsPane" again (another part of the application wrote it to open a pane).
    Q_INVOKABLE void reload();

signals:
    void selectionChanged();
    void sectionsChanged();

private:
    std::shared_ptr<QSettings> settings_;
    QPointer<SettingsPanes> panes_;
    SettingsArea selection_ = defaultArea;
};

} // namespace keltoui
