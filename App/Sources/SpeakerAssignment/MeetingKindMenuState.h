#pragma once

#include "Storage/Meetings/MeetingKind.h"

#include <QObject>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace speakerassignment {

// The meeting kind menu in the head of the speaker strip: shows how the meeting took place and,
// when the user chooses a kind, stores it as chosen by hand and lets the speakers follow (summary
// outdated; for a kind with a room either a room separation or the own-voice step). Shows no
// error: a failed read shows "Online", a failed write still runs the steps after it. Main thread.
class MeetingKindMenuState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meetingId READ meetingIdText WRITE setMeetingIdText NOTIFY meetingIdChanged)
    // The raw value of the kind shown ("online" while none is loaded or stored).
    Q_PROPERTY(QString selected READ selected NOTIFY kindChanged)
    Q_PROPERTY(QString title READ title NOTIFY kindChanged)
    Q_PROPERTY(QString symbol READ symbol NOTIFY kindChanged)
    // {title, value} per kind in menu order.
    Q_PROPERTY(QVariantList options READ options CONSTANT)

public:
    explicit MeetingKindMenuState(QObject* parent = nullptr);

    QString meetingIdText() const;
    void setMeetingIdText(const QString& id);
    void setMeetingId(const QUuid& id);
    std::optional<storage::MeetingKind> kind() const { return kind_; }
    QString selected() const;
    QString title() const;
    QString symbol() const;
    QVariantList options() const;

    static QString title(storage::MeetingKind kind);

    // Reads the stored kind again (none on a failed read).
    Q_INVOKABLE void load();
    // Applies the user's choice by raw value; an unknown value does nothing.
    Q_INVOKABLE void choose(const QString& kind);
    void change(storage::MeetingKind kind);

signals:
    void meetingIdChanged();
    void kindChanged();

private:
    void setKind(std::optional<storage::MeetingKind> kind);

    QUuid meetingId_;
    std::optional<storage::MeetingKind> kind_;
};

} // namespace speakerassignment
