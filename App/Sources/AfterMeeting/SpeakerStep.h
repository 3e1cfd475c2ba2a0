#pragma once

#include "App/Sources/AfterMeeting/AfterMeetingServices.h"
#include "Storage/Meetings/MeetingDocument.h"

#include <QAbstractListModel>
#include <QHash>
#include <QtQml/qqmlregistration.h>

namespace app {

// The speaker list of the assignment step: one row per shown speaker with its status symbol,
// name and count, one sample contribution to step through, an optional one-click name suggestion
// and the picker button. Speakers with little speech fold away behind a toggle. The stage hands
// it the document and the speaker list it read (`show`); nothing here is cached beyond that.
// Main thread only.
class SpeakerStep : public QAbstractListModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(SpeakerStepModel)
    QML_UNCREATABLE("made by the summary stage")
    Q_PROPERTY(int quietCount READ quietCount NOTIFY shownChanged)
    Q_PROPERTY(bool showAll READ showAll NOTIFY shownChanged)
    Q_PROPERTY(QString toggleText READ toggleText NOTIFY shownChanged)
    // The speaker whose picker is open, empty when none.
    Q_PROPERTY(QString picking READ picking NOTIFY pickingChanged)
    Q_PROPERTY(QString meetingId READ meetingIdText NOTIFY shownChanged)

public:
    enum Role {
        SpeakerIdRole = Qt::UserRole + 1,
        SymbolRole,      // "checkmark.circle.fill", "questionmark.circle" or "circle"
        OpenRole,        // no contact and not unknown: ribbon symbol, "Zuordnen …"
        TitleRole,       // "<name> · <n> Beiträge"
        SampleCountRole, // the speaker's lines in the document
        CounterRole,     // "<shown + 1>/<count>"
        QuoteRole,       // "„…“", empty without a line
        SuggestionRole,  // "<name>?" or empty
        SuggestionReasonRole,
        PickerTitleRole,
    };

    explicit SpeakerStep(QObject* parent = nullptr);

    // ---- the rules, pure ----
    // How many of the speakers (ordered by count, largest first) lead: the first four, and any
    // further one with at least 5 % of all contributions.
    static qsizetype leadingCount(const QList<qint64>& orderedCounts);
    // The line shown without stepping: the longest text (user-perceived characters), the
    // earliest of equals.
    static qsizetype defaultLine(const QStringList& texts);
    // "„" + the first 90 characters (+ " …" when longer) + "“".
    static QString quote(const QString& text);

    void show(const QUuid& meetingId, const std::optional<storage::MeetingDocument>& document,
              QList<storage::AppDatabase::SpeakerSummary> speakers);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int quietCount() const;
    bool showAll() const { return showAll_; }
    QString toggleText() const;
    QString picking() const { return picking_ ? picking_->toString(QUuid::WithoutBraces) : QString(); }
    QString meetingIdText() const { return meetingId_.toString(QUuid::WithoutBraces); }

    Q_INVOKABLE void toggle();
    Q_INVOKABLE void previous(int row);
    Q_INVOKABLE void next(int row);
    // Shows the row's sample line in the transcript.
    Q_INVOKABLE void focusSample(int row);
    Q_INVOKABLE void acceptSuggestion(int row);
    Q_INVOKABLE void openPicker(int row);
    // The picker of `speakerId` was dismissed; another speaker's open picker stays.
    Q_INVOKABLE void pickerClosed(const QString& speakerId);
    // Assigns the contact to the speaker, then tells the runner and schedules the mirror file. A
    // failed write is dropped.
    void assign(const storage::AppDatabase::SpeakerSummary& speaker, const QUuid& contactId);

signals:
    void shownChanged();
    void pickingChanged();
    // The transcript should show and highlight this segment.
    void focusRequested(const QString& segmentId);

private:
    struct Row {
        storage::AppDatabase::SpeakerSummary speaker;
        QList<const storage::MeetingDocument::Line*> lines;
        std::optional<NameSuggestion> suggestion;
    };
    void rebuild();
    qsizetype shownLine(const Row& row) const;
    void step(int row, int by);
    bool isOpen(const storage::AppDatabase::SpeakerSummary& speaker) const;

    AfterMeetingServices& services_;
    QUuid meetingId_;
    std::optional<storage::MeetingDocument> document_;
    QList<storage::AppDatabase::SpeakerSummary> ordered_;
    qsizetype leading_ = 0;
    QList<Row> rows_;
    bool showAll_ = false;
    std::optional<QUuid> picking_;
    QHash<QUuid, qsizetype> lineIndex_;
};

} // namespace app
