#pragma once

#include "RecorderFollower.h"
#include "Storage/Reports/MeetingConsent.h"

#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

namespace support {
class TimerHandle;
}

namespace livepage {

// The consent card of the live page: shown while a stored meeting is recorded, the card switched
// on and not closed for that meeting; stores what the user marks as the meeting's consent record.
class ConsentCardState : public RecorderFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    // "open" (nobody informed yet), "informed" or "agreed"
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString notedTime READ notedTime NOTIFY changed)
    Q_PROPERTY(QString agreedTime READ agreedTime NOTIFY changed)
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    // The text shown large, for reading it out.
    Q_PROPERTY(bool reading READ reading NOTIFY changed)
    // The description of the last failed store, or empty.
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    static constexpr const char* enabledKey = "consentCardEnabled";
    static constexpr std::chrono::milliseconds closeDelay{4000};

    explicit ConsentCardState(QObject* parent = nullptr);
    ~ConsentCardState() override;

    bool shown() const;
    QString state() const;
    QString notedTime() const;
    QString agreedTime() const;
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    QString text() const;
    bool copied() const { return copied_; }
    bool reading() const { return reading_; }
    QString error() const { return error_; }
    const std::optional<storage::MeetingConsent>& noted() const { return noted_; }

    // Copies the text for the meeting chat.
    Q_INVOKABLE void copy();
    Q_INVOKABLE void toggleReading();
    // The participants were informed: by chat when the text was copied here, else spoken.
    Q_INVOKABLE void markInformed();
    Q_INVOKABLE void markAgreed();
    Q_INVOKABLE void close();

protected:
    void sourcesChanged() override;

private:
    std::optional<QUuid> meeting() const;
    void load();
    void fail(const std::exception_ptr& error);

    std::optional<storage::MeetingConsent> noted_;
    std::optional<QUuid> closedFor_;
    std::optional<QUuid> loadedFor_;
    QString language_ = QStringLiteral("de");
    bool copied_ = false;
    bool reading_ = false;
    QString error_;
    std::unique_ptr<support::TimerHandle> closeTimer_;
};

} // namespace livepage
