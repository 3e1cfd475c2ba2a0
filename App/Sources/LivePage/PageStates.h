#pragma once

#include "RecorderFollower.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace livepage {

class PermissionState;

// The three banners of the live page: a missing permission, a detected meeting while nothing is
// recorded, and the offer to switch meetings while recording.
class MeetingBannersState : public RecorderFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool permissionShown READ permissionShown NOTIFY changed)
    Q_PROPERTY(QString permissionText READ permissionText NOTIFY changed)
    Q_PROPERTY(bool permissionHasButton READ permissionHasButton NOTIFY changed)
    Q_PROPERTY(bool detectedShown READ detectedShown NOTIFY changed)
    Q_PROPERTY(QString detectedTitle READ detectedTitle NOTIFY changed)
    Q_PROPERTY(QString ignoreTip READ ignoreTip NOTIFY changed)
    Q_PROPERTY(bool switchShown READ switchShown NOTIFY changed)
    Q_PROPERTY(QString switchApp READ switchApp NOTIFY changed)
public:
    explicit MeetingBannersState(QObject* parent = nullptr);
    void setPermissions(PermissionState* permissions);

    bool permissionShown() const;
    QString permissionText() const;
    bool permissionHasButton() const;
    bool detectedShown() const;
    QString detectedTitle() const;
    QString ignoreTip() const;
    bool switchShown() const;
    QString switchApp() const;

    Q_INVOKABLE void openPermissionSettings();
    Q_INVOKABLE void dismissDetected();
    Q_INVOKABLE void ignoreDetected();
    Q_INVOKABLE void acceptSwitch();
    Q_INVOKABLE void declineSwitch();

private:
    PermissionState* permissions_ = nullptr;
};

// The live page itself: status line, notes/summary switch, transcript column and its header.
class LivePageState : public RecorderFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString meta READ meta NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY changed)
    Q_PROPERTY(bool hasSummary READ hasSummary NOTIFY changed)
    // The earlier summary of a continued meeting as pages show it: sections shown elsewhere or
    // saying nothing left out.
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // "notes" or "summary": the switch's choice, kept while the page lives.
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    // "notes" or "summary": what the notes area shows now.
    Q_PROPERTY(QString shownPage READ shownPage NOTIFY pageChanged)
    Q_PROPERTY(QString providerText READ providerText NOTIFY changed)
    Q_PROPERTY(QString currentMeetingId READ currentMeetingId NOTIFY changed)
    Q_PROPERTY(
        double storedColumnWidth READ storedColumnWidth WRITE setStoredColumnWidth NOTIFY columnWidthChanged)
    Q_PROPERTY(QString transcriptHint READ transcriptHint NOTIFY changed)
    // Why no live line comes now (no recogniser, or none connected); empty while lines can come.
    // The column shows it also below lines already there.
    Q_PROPERTY(QString liveReason READ liveReason NOTIFY changed)
    // No track got a live transcriber: the column says so, and what would give one, instead of
    // waiting for speech.
    Q_PROPERTY(bool liveUnavailable READ liveUnavailable NOTIFY changed)
    Q_PROPERTY(QObject* transcript READ transcript CONSTANT)
public:
    using RecorderFollower::RecorderFollower;
    QString meta() const;
    QString title() const;
    void setTitle(const QString& title);
    QString notes() const;
    void setNotes(const QString& notes);
    bool hasSummary() const;
    QString summary() const;
    QString page() const { return page_; }
    void setPage(const QString& page);
    QString shownPage() const;
    QString providerText() const;
    QString currentMeetingId() const;
    double storedColumnWidth() const;
    void setStoredColumnWidth(double width);
    QString transcriptHint() const;
    QString liveReason() const;
    bool liveUnavailable() const;
    QObject* transcript() const;

    // The speaker shown for a live row of `track` ("mic", "system") with the service's label.
    Q_INVOKABLE QString speakerName(const QString& track, const QString& label) const;
    // Row `row` of the live transcript as a screen reader reads it: "<speaker>: <words>".
    Q_INVOKABLE QString spokenLine(int row) const;
    Q_INVOKABLE static QString clock(qint64 ms);

signals:
    void pageChanged();
    void columnWidthChanged();

protected:
    void sourcesChanged() override;

private:
    QString page_ = QStringLiteral("notes");
    bool hadSummary_ = false;
};

} // namespace livepage
