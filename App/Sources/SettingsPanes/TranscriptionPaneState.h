#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace app {

class TranscriptionSettings;

// What the transcription pane derives from the settings: the provider choices, the data-flow
// lines, which optional rows show, and whether the own Soniox key or the maker's relay is used.
// Follows every change of the providers, the EU switch, the stored keys and the account. Main
// thread.
class TranscriptionPaneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* settings READ settingsObject WRITE setSettingsObject NOTIFY changed)
    Q_PROPERTY(QVariantList liveChoices READ liveChoices CONSTANT)
    Q_PROPERTY(QVariantList batchChoices READ batchChoices CONSTANT)
    Q_PROPERTY(bool onlyLocal READ onlyLocal NOTIFY changed)
    Q_PROPERTY(bool showsAppleLine READ showsAppleLine NOTIFY changed)
    // What PocketSphinx does here: its languages as installed, and where German is written.
    Q_PROPERTY(QString appleLine READ appleLine NOTIFY changed)
    Q_PROPERTY(bool showsLocalRows READ showsLocalRows NOTIFY changed)
    Q_PROPERTY(QString liveDataFlow READ liveDataFlow NOTIFY changed)
    Q_PROPERTY(QString batchLine READ batchLine NOTIFY changed)
    Q_PROPERTY(bool ownKey READ ownKey NOTIFY changed)
    Q_PROPERTY(QString relayValue READ relayValue NOTIFY changed)

public:
    explicit TranscriptionPaneState(QObject* parent = nullptr);

    QObject* settingsObject() const;
    void setSettingsObject(QObject* settings);
    void setSettings(TranscriptionSettings* settings);

    static QVariantList liveChoices();
    static QVariantList batchChoices();
    // Live on the computer (own engine or the speech framework) and after the meeting too: no
    // audio leaves it, so the recognition region does not matter.
    bool onlyLocal() const;
    bool showsAppleLine() const;
    QString appleLine() const;
    bool showsLocalRows() const;
    QString liveDataFlow() const;
    QString batchLine() const;
    // An own Soniox key is stored.
    bool ownKey() const;
    // "läuft über Zenth" or "dein Schlüssel hat Vorrang".
    QString relayValue() const;

signals:
    void changed();

private:
    QPointer<TranscriptionSettings> settings_;
    QList<QMetaObject::Connection> connections_;
};

// The same for the AI pane: whether the own gateway key or the relay answers, the texts that say
// so, and the readable name of the summary model.
class AIPaneState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* settings READ settingsObject WRITE setSettingsObject NOTIFY changed)
    Q_PROPERTY(QVariantList detailChoices READ detailChoices CONSTANT)
    Q_PROPERTY(bool ownKey READ ownKey NOTIFY changed)
    Q_PROPERTY(QString relayValue READ relayValue NOTIFY changed)
    Q_PROPERTY(QString relayFooter READ relayFooter NOTIFY changed)
    Q_PROPERTY(QString advancedText READ advancedText NOTIFY changed)
    Q_PROPERTY(QString modelName READ modelName NOTIFY changed)
    Q_PROPERTY(QString modelId READ modelId NOTIFY changed)

public:
    explicit AIPaneState(QObject* parent = nullptr);

    QObject* settingsObject() const;
    void setSettingsObject(QObject* settings);
    void setSettings(TranscriptionSettings* settings);

    static QVariantList detailChoices();
    bool ownKey() const;
    QString relayValue() const;
    QString relayFooter() const;
    QString advancedText() const;
    QString modelName() const;
    QString modelId() const;
    Q_INVOKABLE static QString readable(const QString& id);

signals:
    void changed();

private:
    QPointer<TranscriptionSettings> settings_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace app
