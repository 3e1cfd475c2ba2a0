#include "App/Sources/MeetingPage/MeetingPage.h"

#include "App/Sources/LibraryViews/LibraryServices.h"
#include "App/Sources/LibraryViews/Trash.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingPage/MeetingPageServices.h"
#include "App/Sources/MeetingPage/SummaryLayout.h"
#include "App/Sources/MainWindow/MeetingSplit.h"
#include "App/Sources/SpeakerSeparation/SpeakerSeparation.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "Intelligence/DefaultTemplate.h"
#include "Intelligence/SummaryDetail.h"
#include "Intelligence/SummaryExtractor.h"
#include "Support/EnumText.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSettings>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace app {

namespace {
QString german(const char* text) { return QCoreApplication::translate("app", text); }
} // namespace

MeetingPage::MeetingPage(QObject* parent) : QObject(parent) {
    transcriptVisible_ = QSettings().value(transcriptVisibleKey, false).toBool();
    if (SpeakerSeparation* separation = MeetingPageServices::installed().separation)
        // Told of every change of the map: this page speaks up only when its meeting's changed.
        connect(separation, &SpeakerSeparation::statesChanged, this, [this] {
            const QString seen = separationKind() + u'\n' + separationText();
            if (seen == separationSeen_) return;
            separationSeen_ = seen;
            emit separationChanged();
        });
    if (Summaries* summaries = MeetingPageServices::installed().summaries)
        connect(summaries, &Summaries::stateChanged, this, [this](const QUuid& meetingId) {
            if (meetingId == id_) emit regenerateChanged();
        });
    // A link to a transcript line opens the column; a request already pending when the page
    // comes does not, but the column takes it when it shows.
    if (LibraryModel* library = MeetingPageServices::installed().library)
        connect(library, &LibraryModel::transcriptFocusChanged, this, [this, library] {
            if (!library->transcriptFocus()) return;
            setTranscriptVisible(true);
            emit transcriptFocusRequested();
        });
    connect(&LibraryServices::shared(), &LibraryServices::changed, this, &MeetingPage::followRecorder);
    // A meeting whose end is still being written is not missing.
    connect(this, &MeetingPage::unsavedEndChanged, this, &MeetingPage::stateChanged);
    followRecorder();
}

void MeetingPage::followRecorder() {
    disconnect(recorderPhase_);
    disconnect(recorderEnds_);
    if (RecorderController* recorder = LibraryServices::shared().recorder()) {
        recorderPhase_ =
            connect(recorder, &RecorderController::phaseChanged, this, &MeetingPage::canContinueChanged);
        recorderEnds_ =
            connect(recorder, &RecorderController::unsavedEndsChanged, this, &MeetingPage::unsavedEndChanged);
    }
    emit canContinueChanged();
    emit unsavedEndChanged();
}

QString MeetingPage::unsavedEnd() const {
    const RecorderController* recorder = LibraryServices::shared().recorder();
    if (!recorder || id_.isNull()) return {};
    return recorder->unsavedEndNotice(id_).value_or(QString());
}

bool MeetingPage::canContinue() const {
    const RecorderController* recorder = LibraryServices::shared().recorder();
    return recorder && recorder->phaseKind() == RecorderController::PhaseKind::idle;
}

MeetingPage::~MeetingPage() { leave(); }

QString MeetingPage::meetingIdText() const { return id_.isNull() ? QString() : id_.toString(QUuid::WithoutBraces); }

void MeetingPage::setMeetingId(const QString& text) {
    const QUuid id(text);
    if (id == id_ && editor_) return;
    leave();
    id_ = id;
    const auto& services = MeetingPageServices::installed();
    editor_.reset();
    if (!id_.isNull() && services.database && services.mirror) {
        editor_ = std::make_unique<MeetingEditor>(id_, services.database, *services.mirror, *services.clock);
        connect(editor_.get(), &MeetingEditor::documentChanged, this, &MeetingPage::onDocument);
        connect(editor_.get(), &MeetingEditor::isMissingChanged, this, &MeetingPage::stateChanged);
        editor_->observe();
    }
    share_.setEditor(editor_.get());
    separationSeen_ = separationKind() + u'\n' + separationText();
    emit meetingIdChanged();
    emit separationChanged();
    emit stateChanged();
    emit unsavedEndChanged();
    onDocument();
}

const storage::MeetingDocument* MeetingPage::document() const {
    return editor_ && editor_->document() ? &*editor_->document() : nullptr;
}

QString MeetingPage::state() const {
    if (document()) return QStringLiteral("showing");
    // The recorder still writes it: it shows once the library holds it.
    if (!unsavedEnd().isEmpty()) return QStringLiteral("storing");
    if (editor_ && editor_->isMissing()) return QStringLiteral("missing");
    return QStringLiteral("loading");
}

void MeetingPage::onDocument() {
    transcript_.setLines(document() ? document()->lines : QList<storage::MeetingDocument::Line>{});
    refreshHidden();
    emit documentChanged();
    emit regenerateChanged();
    emit stateChanged();
}

void MeetingPage::refreshHidden() {
    qint64 hidden = 0;
    if (document()) {
        try {
            hidden = editor_->database()->excludedSegmentCount(id_);
        } catch (const support::Error&) {
            // A failed count hides the row.
        }
    }
    transcript_.setHiddenCount(hidden);
}

void MeetingPage::setTranscriptVisible(bool visible) {
    if (transcriptVisible_ == visible) return;
    transcriptVisible_ = visible;
    QSettings().setValue(transcriptVisibleKey, visible);
    emit transcriptVisibleChanged();
}

double MeetingPage::storedColumnWidth() const {
    bool ok = false;
    const double width = QSettings().value(MeetingSplit::widthKey, 300.0).toDouble(&ok);
    return ok && std::isfinite(width) ? width : 300.0;
}

void MeetingPage::setStoredColumnWidth(double width) {
    if (!std::isfinite(width) || width == storedColumnWidth()) return;
    QSettings().setValue(MeetingSplit::widthKey, width);
    emit storedColumnWidthChanged();
}

QString MeetingPage::meta() const {
    const auto* d = document();
    if (!d) return {};
    const QLocale locale;
    const QDateTime start = d->meeting.startedAt.toLocalTime();
    QStringList items{locale.toString(start.date(), QStringLiteral("ddd, dd.MM."))};
    const QString from = locale.toString(start.time(), QLocale::ShortFormat);
    if (!d->meeting.endedAt) {
        items << from + german(" Uhr");
    } else {
        const QDateTime end = d->meeting.endedAt->toLocalTime();
        items << from + u'–' + locale.toString(end.time(), QLocale::ShortFormat) + german(" Uhr");
        items << StoredTranscript::clock(start.msecsTo(end));
    }
    return items.join(QStringLiteral(" · "));
}

QString MeetingPage::summary() const {
    const auto* d = document();
    return d && d->meeting.summaryMarkdown ? *d->meeting.summaryMarkdown : QString();
}

QString MeetingPage::visibleSummary() const { return SummaryLayout::visible(summary()); }

bool MeetingPage::hasSummary() const { return document() && document()->meeting.summaryMarkdown.has_value(); }

bool MeetingPage::summaryEdited() const { return document() && document()->meeting.summaryEditedAt.has_value(); }

bool MeetingPage::interrupted() const {
    return document() && document()->meeting.status == storage::Meeting::Status::interrupted;
}

QDateTime MeetingPage::startedAt() const {
    const auto* d = document();
    return d ? d->meeting.startedAt : QDateTime();
}

QStringList MeetingPage::participants() const {
    QStringList names;
    if (const auto* d = document())
        for (const auto& person : d->participants) names << person.name;
    return names;
}

QVariantList MeetingPage::versions() const {
    QVariantList list;
    if (!document()) return list;
    try {
        const QLocale locale;
        for (const auto& version : editor_->database()->summaryVersions(id_)) {
            QString title = locale.toString(version.createdAt.toLocalTime(), QLocale::ShortFormat);
            if (version.wasEdited) title += german(" · bearbeitet");
            list << QVariantMap{{"title", title}, {"markdown", version.markdown}};
        }
    } catch (const support::Error&) {
        // Without versions the restore list is left out.
    }
    return list;
}

bool MeetingPage::restoreVersion(int index) {
    const QVariantList all = versions();
    if (index < 0 || index >= all.size() || !document()) return false;
    const QString markdown = all[index].toMap().value("markdown").toString();
    const auto& services = MeetingPageServices::installed();
    // The restored text's tasks and decisions replace those of the summary it replaces.
    const storage::SummaryItems items = intelligence::SummaryExtractor::extract(
        markdown, document()->meeting.startedAt, QTimeZone::systemTimeZone());
    const bool saved = attempt([&] { editor_->database()->editSummary(markdown, id_, items, *services.clock); },
                               german("Zusammenfassung konnte nicht gespeichert werden: "));
    if (saved) editor_->mirror().schedule(id_, MeetingEditor::mirrorDelay);
    return saved;
}

QString MeetingPage::separationKind() const {
    SpeakerSeparation* separation = MeetingPageServices::installed().separation;
    return separation ? separation->stateKind(meetingIdText()) : QString();
}

QString MeetingPage::separationText() const {
    SpeakerSeparation* separation = MeetingPageServices::installed().separation;
    return separation ? separation->stateText(meetingIdText()) : QString();
}

void MeetingPage::retrySeparation() {
    SpeakerSeparation* separation = MeetingPageServices::installed().separation;
    if (!separation || id_.isNull()) return;
    separation->run(id_, separation->settings().batchProvider(), std::nullopt, false);
}

bool MeetingPage::canRegenerate() const { return MeetingPageServices::installed().summaries != nullptr; }

namespace {
// The level a new summary of the meeting gets without a choice: its own, else the setting's.
intelligence::SummaryDetail currentDetail(const storage::MeetingDocument* document) {
    using intelligence::SummaryDetail;
    if (document && document->meeting.summaryDetail)
        if (const auto level = support::parseEnum<SummaryDetail>(*document->meeting.summaryDetail)) return *level;
    if (Summaries* summaries = MeetingPageServices::installed().summaries)
        if (const auto level = support::parseEnum<SummaryDetail>(summaries->settings().summaryDetail()))
            return *level;
    return SummaryDetail::compact;
}
} // namespace

QString MeetingPage::detailTitle() const { return intelligence::title(currentDetail(document())); }

bool MeetingPage::summaryRunning() const {
    Summaries* summaries = MeetingPageServices::installed().summaries;
    return summaries && !id_.isNull() && summaries->isRunning(id_);
}

QVariantList MeetingPage::detailLevels() const {
    QVariantList list;
    const auto current = currentDetail(document());
    for (const auto level : intelligence::allSummaryDetails)
        list << QVariantMap{{"title", intelligence::title(level)},
                            {"detail", intelligence::toString(level)},
                            {"current", level == current}};
    return list;
}

QVariantList MeetingPage::templateChoices() const {
    QVariantList list;
    if (!document()) return list;
    try {
        const auto templates = editor_->database()->templates();
        if (templates.size() < 2) return list;
        for (const auto& entry : templates)
            list << QVariantMap{{"title", german("Mit „%1“").arg(entry.name)},
                                {"id", entry.id.toString(QUuid::WithoutBraces)}};
    } catch (const support::Error&) {
        // A failed read offers no templates.
    }
    return list;
}

void MeetingPage::regenerate(const QString& templateText, const QString& detailText) {
    Summaries* summaries = MeetingPageServices::installed().summaries;
    const auto* d = document();
    if (!summaries || !d) return;
    const auto detail = detailText.isEmpty() ? std::nullopt : support::parseEnum<intelligence::SummaryDetail>(detailText);
    if (detail) {
        try {
            editor_->database()->setSummaryDetail(intelligence::toString(*detail), id_);
        } catch (const support::Error&) {
            // The run below still uses the chosen level.
        }
    }
    std::optional<QUuid> templateId;
    if (const QUuid chosen(templateText); !chosen.isNull()) templateId = chosen;
    if (!templateId) templateId = d->meeting.templateId;
    if (!d->meeting.summaryEditedAt) {
        summaries->run(id_, templateId, detail);
        return;
    }
    // The user's corrections go into the new version; ask first. The confirmed run reads the
    // stored level.
    confirmRegenerate_ = templateId.value_or(intelligence::DefaultTemplate::id());
    emit confirmingRegenerationChanged();
}

void MeetingPage::confirmRegeneration() {
    if (!confirmRegenerate_) return;
    const QUuid templateId = *std::exchange(confirmRegenerate_, std::nullopt);
    emit confirmingRegenerationChanged();
    if (Summaries* summaries = MeetingPageServices::installed().summaries)
        summaries->run(id_, templateId, std::nullopt);
}

void MeetingPage::cancelRegeneration() {
    if (!confirmRegenerate_) return;
    confirmRegenerate_.reset();
    emit confirmingRegenerationChanged();
}

void MeetingPage::focusTranscriptLine(const QString& segmentId) {
    if (segmentId.isEmpty()) return;
    setTranscriptVisible(true);
    emit focusRequested(segmentId);
}

void MeetingPage::correctTermOf(const QString& line) {
    if (LibraryModel* library = MeetingPageServices::installed().library) library->correctTermOf(line);
}

QString MeetingPage::takeTranscriptFocus() {
    LibraryModel* library = MeetingPageServices::installed().library;
    if (!library || !library->transcriptFocus() || transcript_.count() == 0) return {};
    const QUuid segment = *library->transcriptFocus();
    library->setTranscriptFocus(std::nullopt);
    return segment.toString(QUuid::WithoutBraces);
}

bool MeetingPage::attempt(const std::function<void()>& write, const QString& failure) {
    try {
        write();
    } catch (const support::Error& error) {
        setActionError(failure + error.description());
        return false;
    }
    setActionError({});
    return true;
}

bool MeetingPage::replaceSummaryLine(const QString& oldLine, const QString& newLine) {
    const auto* d = document();
    if (!d || !d->meeting.summaryMarkdown) return false;
    QString text = *d->meeting.summaryMarkdown;
    // The reported line is one whole source line: replace its first occurrence as a line.
    qsizetype at = 0;
    for (;;) {
        at = text.indexOf(oldLine, at);
        if (at < 0) return false;
        const qsizetype end = at + oldLine.size();
        const bool startsLine = at == 0 || text[at - 1] == u'\n' || text[at - 1] == u'\r';
        const bool endsLine = end == text.size() || text[end] == u'\n' || text[end] == u'\r';
        if (startsLine && endsLine) break;
        ++at;
    }
    text.replace(at, oldLine.size(), newLine);
    const auto& services = MeetingPageServices::installed();
    const bool saved = attempt([&] { editor_->database()->editSummary(text, id_, std::nullopt, *services.clock); },
                               german("Zusammenfassung konnte nicht gespeichert werden: "));
    if (saved) editor_->mirror().schedule(id_, MeetingEditor::mirrorDelay);
    return saved;
}

bool MeetingPage::editTranscriptLine(const QString& segmentId, const QString& text) {
    if (!document()) return false;
    const bool saved = attempt([&] { editor_->database()->editSegmentText(QUuid(segmentId), text); },
                               german("Die Zeile konnte nicht gespeichert werden: "));
    editor_->mirror().writeNow(id_);
    return saved;
}

bool MeetingPage::hideTranscriptLine(const QString& segmentId) {
    if (!document()) return false;
    const bool saved = attempt([&] { editor_->database()->excludeSegments({QUuid(segmentId)}, id_); },
                               german("Die Zeile konnte nicht ausgeblendet werden: "));
    // A hidden line changes what each speaker said: a stored summary is outdated.
    if (saved)
        if (Summaries* summaries = MeetingPageServices::installed().summaries) summaries->speakersChanged(id_);
    editor_->mirror().writeNow(id_);
    refreshHidden();
    return saved;
}

bool MeetingPage::moveTranscriptLine(const QString& segmentId, const QString& speakerId) {
    if (!document()) return false;
    const bool saved = attempt([&] { editor_->database()->moveSegment(QUuid(segmentId), QUuid(speakerId)); },
                               german("Die Zeile konnte nicht verschoben werden: "));
    editor_->mirror().writeNow(id_);
    return saved;
}

bool MeetingPage::showHiddenLines() {
    if (!document()) return false;
    const bool saved = attempt([&] { editor_->database()->includeExcludedSegments(id_); },
                               german("Die Sätze konnten nicht wieder eingeblendet werden: "));
    if (saved)
        if (Summaries* summaries = MeetingPageServices::installed().summaries) summaries->speakersChanged(id_);
    editor_->mirror().writeNow(id_);
    refreshHidden();
    return saved;
}

void MeetingPage::continueRecording() {
    if (editor_) editor_->saveNow();
    // Taken before the hand-over, which removes this page.
    const QPointer<RecorderController> recorder = LibraryServices::shared().recorder();
    const QUuid id = id_;
    emit showLivePage();
    // The recorder itself does nothing unless idle.
    if (recorder)
        QMetaObject::invokeMethod(
            recorder.data(), [recorder, id] { recorder->resume(id); }, Qt::QueuedConnection);
}

void MeetingPage::moveToTrash() {
    emit showLivePage();
    const auto& services = MeetingPageServices::installed();
    if (!editor_) return;
    // The application's trash also removes the mirror file, which must not outlive the meeting.
    if (Trash* trash = LibraryServices::shared().trash()) {
        trash->moveToTrash(id_);
        if (trash->error())
            setActionError(german("Das Meeting konnte nicht in den Papierkorb gelegt werden: ") + *trash->error());
        return;
    }
    attempt([&] { editor_->database()->moveToTrash(id_, services.clock->now()); },
            german("Das Meeting konnte nicht in den Papierkorb gelegt werden: "));
}

void MeetingPage::leave() {
    if (editor_) editor_->saveNow();
}

void MeetingPage::setActionError(const QString& error) {
    if (actionError_ == error) return;
    actionError_ = error;
    emit actionErrorChanged();
}

} // namespace app
