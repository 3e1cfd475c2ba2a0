#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace attachments {

// The drop target of a meeting: takes local files and files handed over by the dragging program,
// attaches them to `meetingId`; with `importsAudio` audio and video files become meetings of their
// own through the file import. `targeted` is set while an acceptable drag is over it, and
// `dropAction` says what its drop will do: "attach", "transcribe" (audio and video only),
// "attachAndTranscribe" or "refuse" (no file the limits allow). It takes no mouse input, so it can
// lie over the content it serves.
class AttachmentDropTarget : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meetingId READ meetingId WRITE setMeetingId NOTIFY meetingIdChanged)
    Q_PROPERTY(bool importsAudio MEMBER importsAudio_ NOTIFY importsAudioChanged)
    Q_PROPERTY(bool targeted READ targeted NOTIFY targetedChanged)
    Q_PROPERTY(QString dropAction READ dropAction NOTIFY dropActionChanged)
public:
    explicit AttachmentDropTarget(QQuickItem* parent = nullptr);

    QString meetingId() const { return meetingId_; }
    void setMeetingId(const QString& id);
    bool targeted() const { return targeted_; }
    QString dropAction() const { return dropAction_; }
    // What a drop of `data` does, as dropAction says it.
    QString actionFor(const QMimeData* data) const;

signals:
    void meetingIdChanged();
    void importsAudioChanged();
    void targetedChanged();
    void dropActionChanged();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptable(const QMimeData* data) const;
    void setTargeted(bool targeted);

    QString meetingId_;
    bool importsAudio_ = false;
    bool targeted_ = false;
    QString dropAction_ = QStringLiteral("attach");
};

} // namespace attachments
