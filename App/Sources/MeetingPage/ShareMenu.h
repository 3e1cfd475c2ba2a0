#pragma once

#include "App/Sources/MeetingPage/MeetingEditor.h"
#include "KeltoUI/MeetingPanels/FollowUpMailSheetState.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace app {

// The actions of the stored meeting page's share menu. They work on the document the editor holds
// now (the newest stored state, not unsaved typing) and do nothing without one. Copies go to the
// clipboard, the export to a file the user chose, the follow-up mail to the user's mail program as
// a "mailto:" link; nothing is sent from here. A failed export is reported in `error`.
class ShareMenu : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(app::MeetingEditor* editor READ editor WRITE setEditor NOTIFY editorChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY enabledChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(QString suggestedFileName READ suggestedFileName NOTIFY enabledChanged)
    // "An Integrationen senden" is in the menu while a delivery target is switched on, and can be
    // chosen when the meeting has a summary.
    Q_PROPERTY(bool integrationsOffered READ integrationsOffered NOTIFY integrationsChanged)
    Q_PROPERTY(bool canSendToIntegrations READ canSendToIntegrations NOTIFY integrationsChanged)
    Q_PROPERTY(bool remoteOffered READ remoteOffered NOTIFY remoteChanged)
    Q_PROPERTY(bool remoteShared READ remoteShared NOTIFY remoteChanged)

public:
    explicit ShareMenu(QObject* parent = nullptr);

    MeetingEditor* editor() const { return editor_; }
    void setEditor(MeetingEditor* editor);
    bool enabled() const;
    const QString& error() const { return error_; }
    QString suggestedFileName() const;

    // The signature of a follow-up mail: an informal mail is signed with the own participant's
    // first name, a formal one with the whole name; nothing without an own participant.
    static std::optional<QString> sender(const storage::MeetingDocument& document, bool formal);
    // The follow-up mail sheet's state for the current document: the plain draft, the saved
    // instruction and, when the meeting has a summary and an AI client is configured, the AI
    // writer. Owned by the caller (the sheet); none without a document.
    Q_INVOKABLE keltoui::FollowUpMailSheetState* followUpMail();

    Q_INVOKABLE void copyNotion();
    Q_INVOKABLE void copySlack();
    Q_INVOKABLE void copyEmail();
    // Writes the Markdown export to `file` in one step: an existing file is replaced only when
    // the whole text was written. Returns false and sets `error` on failure.
    Q_INVOKABLE bool exportMarkdown(const QUrl& file);
    // Asks for the file with the platform's save dialog, then exports.
    Q_INVOKABLE void exportMarkdownWithDialog();
    Q_INVOKABLE void clearError();

    bool integrationsOffered() const;
    bool canSendToIntegrations() const;
    // Queues the meeting for every switched-on target; the integration settings show how it went.
    Q_INVOKABLE void sendToIntegrations();
    // "Für KI-Apps im Internet freigeben": offered while remote access is on; on when the shared
    // scope allows the meeting (its own id or its template's), without a document when its id is
    // shared. Switching shares or unshares the meeting itself.
    bool remoteOffered() const;
    bool remoteShared() const;
    Q_INVOKABLE void setRemoteShared(bool shared);

signals:
    void editorChanged();
    void enabledChanged();
    void errorChanged();
    void integrationsChanged();
    void remoteChanged();

private:
    const storage::MeetingDocument* document() const;
    void setError(const QString& error);

    QPointer<MeetingEditor> editor_;
    QString error_;
};

} // namespace app
