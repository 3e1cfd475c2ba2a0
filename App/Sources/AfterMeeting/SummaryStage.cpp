/*
 * Decides what the stage after a meeting shows and carries out its actions. refresh() reads the
 * document of the current meeting and hands it to the speaker list; most other answers are worked
 * out on demand from that document, from speakers read anew from the library, and from the state
 * of the separation and the summary runner. Edits of the summary text go through storeEdit(),
 * which stores the text with its extracted items and schedules the mirror file, and a refresh()
 * follows so the views see the stored result. Confirming settles the speakers first and only then
 * starts the summary.
 */
#include "App/Sources/AfterMeeting/SummaryStage.h"
#include "AfterMeetingText.h"

#include "App/Sources/Summaries/Summaries.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/MeetingPage/MeetingPageServices.h"
#include "App/Sources/MeetingPage/SummaryLayout.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/Transcription/TranscriptionSettings.h"
#include "Intelligence/SummaryExtractor.h"
#include "Storage/People/DueDateParser.h"
#include "Storage/Reports/MeetingDiagnostics.h"
#include "Support/EnumText.h"

#include <QCoreApplication>
#include <array>

namespace app {

using intelligence::SummaryDetail;

namespace {
constexpr std::array<SummaryDetail, 3> allDetails{SummaryDetail::management, SummaryDetail::compact,
                                                  SummaryDetail::detailed};
} // namespace

// The failed case leaves the switch and shares the last return, so the function ends with a value
// on every path.
QString toString(FlowStep::State state) {
    switch (state) {
    case FlowStep::State::done:
        return QStringLiteral("done");
    case FlowStep::State::running:
        return QStringLiteral("running");
    case FlowStep::State::active:
        return QStringLiteral("active");
    case FlowStep::State::waiting:
        return QStringLiteral("waiting");
    case FlowStep::State::failed:
        break;
    }
    return QStringLiteral("failed");
}

SummaryStage::SummaryStage(QObject* parent) : QObject(parent), services_(AfterMeetingServices::shared()) {
    connect(&services_, &AfterMeetingServices::changed, this, [this](const QUuid& meetingId) {
        // Signals for other meetings are ignored. The speakers are read again here but the
        // document is not: document_ is loaded only in refresh().
        if (meetingId == id_) {
            speakerStep_.show(id_, document_, readSpeakers());
            emit changed();
        }
    });
    connect(&speakerStep_, &SpeakerStep::shownChanged, this, &SummaryStage::changed);
    connect(&services_, &AfterMeetingServices::contactsChanged, this, &SummaryStage::contactsChanged);
    connect(&services_, &AfterMeetingServices::keysChanged, this, &SummaryStage::changed);
}

SummaryStage::~SummaryStage() = default;

// ---- rules ----

QList<FlowStep> SummaryStage::steps(qsizetype lineCount, const std::optional<SeparationState>& separation,
                                    bool separated, qsizetype speakers, qsizetype open, bool confirmed,
                                    bool running) {
    using State = FlowStep::State;
    QList<FlowStep> steps;
    steps.append({afterMeetingText("Transkript"),
                  lineCount > 0 ? contributions(lineCount) : afterMeetingText("nur Notizen"),
                  State::done});
    // Empty when no separation state is known; comparing an empty optional with a kind is simply
    // false. Once running and failed are ruled out below, a remaining kind can only be done, which
    // is why its mere presence is enough there. Without a kind, voices already told apart count as
    // separated too.
    const auto sepKind = separation ? std::optional(separation->kind) : std::nullopt;
    const bool separating = sepKind == SeparationState::Kind::running;
    if (separating)
        steps.append({afterMeetingText("Sprecher trennen"), afterMeetingText("läuft …"), State::running});
    else if (sepKind == SeparationState::Kind::failed)
        steps.append({afterMeetingText("Sprecher trennen"), afterMeetingText("fehlgeschlagen"), State::failed});
    else if (sepKind || separated)
        steps.append({afterMeetingText("Sprecher getrennt"), QString(), State::done});
    else
        // No separation ran and the live engine told no voices apart: nothing was separated.
        steps.append({afterMeetingText("Sprecher trennen"), afterMeetingText("nicht gelaufen"), State::waiting});
    // The detail counts settled speakers, those with a contact or marked unknown: 5 speakers with
    // 2 open read "3 von 5". A confirmation outranks a running separation, so a confirmed step
    // stays done while the speakers are separated again.
    steps.append({afterMeetingText("Sprecher zuordnen"),
                  speakers > 0
                      ? QString::number(speakers - open) + afterMeetingText(" von ") + QString::number(speakers)
                      : afterMeetingText("keine"),
                  confirmed    ? State::done
                  : separating ? State::waiting
                               : State::active});
    // A running summary is tested before the confirmation; otherwise a confirmed meeting would
    // show this step as merely active while the text is being written.
    steps.append({afterMeetingText("Zusammenfassung"), running ? afterMeetingText("wird erstellt …") : QString(),
                  running     ? State::running
                  : confirmed ? State::active
                              : State::waiting});
    return steps;
}

std::optional<QString> SummaryStage::changedDate(const QString& summary, const QString& blockText, int index,
                                                 const QDateTime& date, const QTimeZone& zone) {
    // The block is looked up inside single lines, so a block text that spans a line break is not
    // found and the result is nullopt. Of several lines that contain it, the first is changed.
    QStringList lines = summary.split(u'\n');
    const auto found = std::find_if(lines.begin(), lines.end(),
                                    [&](const QString& line) { return line.contains(blockText); });
    if (found == lines.end()) return std::nullopt;
    // The ranges are offsets into blockText, not into the line around it, and index picks one of
    // the dates in the block. The date is therefore swapped in a copy of the block, which then
    // replaces the old block in the line: a range with start 4 and length 5 replaces the block's
    // characters 4 to 8 and leaves any list mark before the block alone.
    const auto ranges = storage::DateScanner::ranges(blockText);
    if (index < 0 || index >= ranges.size()) return std::nullopt;
    QString block = blockText;
    block.replace(ranges[index].start, ranges[index].length, storage::DateParser::written(date, zone));
    found->replace(blockText, block);
    return lines.join(u'\n');
}

std::optional<QString> SummaryStage::replacedLine(const QString& summary, const QString& oldLine,
                                                  const QString& newLine) {
    // Only an exact match of the whole line counts, and only the first one is replaced: in
    // "a\nb\nb", replacing "b" with "c" gives "a\nc\nb". Nullopt tells the caller that the line is
    // not in the summary.
    QStringList lines = summary.split(u'\n');
    const auto found = std::find(lines.begin(), lines.end(), oldLine);
    if (found == lines.end()) return std::nullopt;
    *found = newLine;
    return lines.join(u'\n');
}

QString SummaryStage::detailTitle(SummaryDetail detail) {
    return intelligence::title(detail);
}

// ---- state ----

QString SummaryStage::meetingIdText() const {
    return id_.isNull() ? QString() : id_.toString(QUuid::WithoutBraces);
}

void SummaryStage::setMeetingId(const QString& id) {
    // Text that is no valid id parses to the null id. refresh() then reads nothing, so the stage
    // empties instead of keeping the previous meeting.
    const QUuid next = QUuid::fromString(id);
    if (next == id_) return;
    id_ = next;
    refresh();
}

void SummaryStage::refresh() {
    // Cleared before reading, so a failed read or a null id leaves no document behind rather than
    // an outdated one. The load has to come before show(), which takes its own copy of document_.
    document_.reset();
    if (services_.library() && !id_.isNull()) {
        try {
            document_ = services_.library()->meetingDocument(id_);
        } catch (const support::Error&) {
        }
    }
    speakerStep_.show(id_, document_, readSpeakers());
    emit changed();
}

void SummaryStage::setEditing(bool on) {
    if (on == editing_) return;
    editing_ = on;
    // The draft is filled from the stored summary before editingChanged is raised, so an editor
    // that opens on that signal finds the text ready. A meeting without a summary starts with an
    // empty draft.
    if (on) setDraft(document() ? document()->meeting.summaryMarkdown.value_or(QString()) : QString());
    emit editingChanged();
    emit changed();
}

void SummaryStage::setDraft(const QString& text) {
    // A view that writes back the draft it was just given raises no further signal.
    if (text == draft_) return;
    draft_ = text;
    emit draftChanged();
}

void SummaryStage::setError(const QString& error) {
    if (error == error_) return;
    error_ = error;
    emit errorChanged();
}

QList<storage::AppDatabase::SpeakerSummary> SummaryStage::readSpeakers() const {
    if (!services_.library() || id_.isNull()) return {};
    try {
        return services_.library()->speakers(id_);
    } catch (const support::Error&) {
        return {};
    }
}

std::optional<SeparationState> SummaryStage::separation() const {
    if (!services_.separationState || id_.isNull()) return std::nullopt;
    // A state held in memory wins over the diagnostics, so a retry that is running or done hides a
    // failure stored earlier.
    if (auto state = services_.separationState(id_)) return state;
    // The separation keeps its states in memory; a run that failed before the last start is known
    // from the meeting's diagnostics and still offers its retry.
    if (!services_.library()) return std::nullopt;
    try {
        const auto diagnostics = services_.library()->diagnostics(id_);
        if (diagnostics && diagnostics->separationFailed)
            return SeparationState{SeparationState::Kind::failed,
                                   afterMeetingText("Die Sprecher-Trennung nach dem Meeting ist fehlgeschlagen.")};
    } catch (const support::Error&) {
    }
    return std::nullopt;
}

bool SummaryStage::isRunning() const {
    return services_.summaries && services_.summaries->isRunning(id_);
}

// The test for an open speaker is repeated in SpeakerStep::isOpen(), steps() and
// confirmSpeakers(). They have to agree, or the note, the step counter and what confirming marks
// as unknown would differ.
qsizetype SummaryStage::openSpeakers() const {
    qsizetype open = 0;
    for (const auto& s : readSpeakers())
        if (!s.contact && !s.speaker.isUnknown) ++open;
    return open;
}

QString SummaryStage::content() const {
    const auto* doc = document();
    if (!doc) return QStringLiteral("empty");
    // Having a value is what counts, so a stored but empty summary still shows as a summary. It
    // also comes before the steps: once a summary exists, a running or failed separation does not
    // bring them back.
    if (doc->meeting.summaryMarkdown) return editing_ ? QStringLiteral("editor") : QStringLiteral("summary");
    if (!doc->lines.isEmpty() || !doc->meeting.notes.isEmpty()) return QStringLiteral("steps");
    // A separation that runs or failed is shown with its retry even when no line came live
    // (offline): it is the way to the transcript of the kept audio.
    if (const auto sep = separation(); sep && sep->kind != SeparationState::Kind::done)
        return QStringLiteral("steps");
    return QStringLiteral("empty");
}

QString SummaryStage::lead() const {
    const auto* doc = document();
    if (!doc || !doc->meeting.summaryMarkdown) return {};
    const auto split = SummaryLayout::lead(SummaryLayout::visible(*doc->meeting.summaryMarkdown));
    return split ? split->lead : QString();
}

QString SummaryStage::rest() const {
    // Splits the same visible text as lead(), so the two parts belong together. Without a split,
    // lead() is empty and the whole visible text comes from here, so nothing is lost between them.
    const auto* doc = document();
    if (!doc || !doc->meeting.summaryMarkdown) return {};
    const QString visible = SummaryLayout::visible(*doc->meeting.summaryMarkdown);
    const auto split = SummaryLayout::lead(visible);
    return split ? split->rest : visible;
}

QList<FlowStep> SummaryStage::steps() const {
    const auto* doc = document();
    if (!doc) return {};
    const auto speakers = readSpeakers();
    qsizetype open = 0;
    bool separated = false;
    for (const auto& s : speakers) {
        if (!s.contact && !s.speaker.isUnknown) ++open;
        // One speaker with a label is enough: it shows that voices were told apart even when no
        // separation state is known.
        if (!s.speaker.label.isEmpty()) separated = true;
    }
    QList<FlowStep> list = steps(doc->lines.size(), separation(), separated, speakers.size(), open,
                                 doc->meeting.speakersConfirmedAt.has_value(), isRunning());
    // The rules above would call this "nur Notizen", but here there are no notes either, as when a
    // separation failed and no line came live. The first entry is the transcript step, and the
    // rules return four steps in each case, so list[0] exists.
    if (doc->lines.isEmpty() && doc->meeting.notes.isEmpty()) {
        list[0].detail = afterMeetingText("noch keines");
        list[0].state = FlowStep::State::waiting;
    }
    return list;
}

QVariantList SummaryStage::stepList() const {
    QVariantList list;
    for (const FlowStep& step : steps())
        list.append(QVariantMap{{QStringLiteral("title"), step.title},
                                {QStringLiteral("detail"), step.detail},
                                {QStringLiteral("state"), toString(step.state)}});
    return list;
}

QString SummaryStage::currentStep() const {
    // The separation is tested before the runner, so a running or failed separation is shown even
    // while a summary is being written.
    const auto sep = separation();
    if (sep && sep->kind == SeparationState::Kind::running) return QStringLiteral("separating");
    if (sep && sep->kind == SeparationState::Kind::failed) return QStringLiteral("separationFailed");
    return isRunning() ? QStringLiteral("summarizing") : QStringLiteral("assign");
}

QString SummaryStage::separationText() const {
    const auto sep = separation();
    return sep ? sep->text : QString();
}

bool SummaryStage::neverSeparated() const {
    // Any known state rules this out, including a failure found in the diagnostics, which has its
    // own retry. A meeting with no speakers at all does count as never separated, because none_of
    // is true for an empty list.
    if (!document() || separation()) return false;
    const auto speakers = readSpeakers();
    return std::none_of(speakers.begin(), speakers.end(), [](const auto& s) { return !s.speaker.label.isEmpty(); });
}

QString SummaryStage::separationWhy() const {
    // The reasons run from final to easily solved. Deleted audio comes first because no key or
    // setting could help then, next the missing key or model, and last the switched-off setting.
    // The two closing texts, which say that separating works now, are thus reached only with audio
    // and a key, as canSeparate() also demands. neverSeparated() has already made sure that
    // document() is not null.
    if (!neverSeparated() || !services_.summaries) return {};
    if (document()->meeting.audioDeletedAt)
        return afterMeetingText("Die Sprecher wurden nicht getrennt, und das Audio dieses Meetings ist gelöscht: "
                                "trennen lassen sie sich nicht mehr.");
    const TranscriptionSettings& settings = services_.summaries->settings();
    const auto provider = settings.batchProvider();
    if (!settings.hasKey(provider)) {
        // The local provider needs a loaded model instead of a key, so the same failed hasKey()
        // gets another explanation.
        if (provider == batchtranscription::BatchProvider::local)
            return afterMeetingText("Die Sprecher wurden nicht getrennt: das Modell für die Sprechertrennung ist "
                                    "nicht geladen. Lade es unter Einstellungen › Transkription, dann lassen sie "
                                    "sich hier trennen.");
        return afterMeetingText("Die Sprecher wurden nicht getrennt: für %1 fehlt ein API-Key. Trag ihn unter "
                                "Einstellungen › Transkription ein, dann lassen sie sich hier trennen.")
            .arg(batchtranscription::displayName(provider));
    }
    if (!settings.batchAfterMeeting())
        return afterMeetingText("Die Sprecher wurden nicht getrennt: „Automatisch nach jedem Meeting“ ist unter "
                                "Einstellungen › Transkription aus. „Sprecher trennen“ trennt sie jetzt.");
    // On after each meeting with a key, yet not run: the key or the setting may have come later.
    return afterMeetingText("Die Sprecher wurden nach diesem Meeting nicht getrennt. „Sprecher trennen“ trennt "
                            "sie jetzt.");
}

bool SummaryStage::canSeparate() const {
    if (!neverSeparated() || !services_.summaries || !services_.runSeparation) return false;
    const TranscriptionSettings& settings = services_.summaries->settings();
    return !document()->meeting.audioDeletedAt && settings.hasKey(settings.batchProvider());
}

bool SummaryStage::canWrite() const {
    if (!services_.summaries) return false;
    const TranscriptionSettings& settings = services_.summaries->settings();
    // The lookup yields an optional, so a missing entry counts as no key. The second setting is
    // enough without that key, so either of the two allows writing.
    return settings.keys().value(QStringLiteral("openrouter")).has_value() || settings.usesZenthLLM();
}

bool SummaryStage::canConfirm() const {
    const auto* doc = document();
    // Confirming on its own is offered only while no summary can be written; where one can,
    // confirm() settles the speakers and starts the runner in one go.
    return doc && !doc->meeting.speakersConfirmedAt && !canWrite() && hasSpeakers();
}

QString SummaryStage::detail() const {
    // Three sources in order: the level stored with the meeting, the one from the settings, then
    // compact. A stored text that does not parse is passed over like a missing one, so the result
    // is always one of the known levels.
    const auto* doc = document();
    if (doc && doc->meeting.summaryDetail)
        if (const auto stored = support::parseEnum<SummaryDetail>(*doc->meeting.summaryDetail))
            return toString(*stored);
    if (services_.summaries) {
        const auto setting =
            support::parseEnum<SummaryDetail>(services_.summaries->settings().summaryDetail());
        if (setting) return toString(*setting);
    }
    return toString(SummaryDetail::compact);
}

QVariantList SummaryStage::details() const {
    QVariantList list;
    for (SummaryDetail detail : allDetails)
        list.append(QVariantMap{{QStringLiteral("value"), toString(detail)},
                                {QStringLiteral("title"), detailTitle(detail)}});
    return list;
}

QVariantList SummaryStage::templates() const {
    QVariantList list;
    if (!services_.library()) return list;
    try {
        for (const auto& t : services_.library()->templates())
            list.append(QVariantMap{{QStringLiteral("id"), t.id.toString(QUuid::WithoutBraces)},
                                    {QStringLiteral("name"), t.name}});
    } catch (const support::Error&) {
    }
    return list;
}

QString SummaryStage::unnamedNote() const {
    const qsizetype open = openSpeakers();
    if (open == 0) return {};
    if (open == 1) return afterMeetingText("1 Sprecher ohne Namen gilt als unbekannt");
    return QString::number(open) + afterMeetingText(" Sprecher ohne Namen gelten als unbekannt");
}

QString SummaryStage::status() const {
    if (!services_.summaries) return {};
    const auto state = services_.summaries->state(id_);
    if (!state) return {};
    if (state->kind == Summaries::State::Kind::failed) return QStringLiteral("failed");
    if (state->kind == Summaries::State::Kind::outdated) return QStringLiteral("outdated");
    return {};
}

QString SummaryStage::statusText() const {
    const QString kind = status();
    // The state can be dereferenced without a check because status() returns "failed" only when
    // both the runner and a state for this meeting exist.
    if (kind == QLatin1String("failed")) return services_.summaries->state(id_)->message;
    if (kind == QLatin1String("outdated"))
        return afterMeetingText("Sprecher wurden geändert. Erzeuge die Zusammenfassung neu, damit die Namen stimmen.");
    return {};
}

QString SummaryStage::reference() const {
    const auto* doc = document();
    return doc ? doc->meeting.startedAt.toString(Qt::ISODateWithMs) : QString();
}

QVariant SummaryStage::contacts() const {
    return QVariant::fromValue(services_.allContacts());
}

QDateTime SummaryStage::pickerDay(const QString& dateText) const {
    const auto* doc = document();
    // Dates are read relative to the start of the meeting, not to today, so a summary opened weeks
    // later still leads to the same day. A text that holds no date opens the picker on the
    // reference itself.
    const QDateTime reference = doc ? doc->meeting.startedAt : services_.now().now();
    return storage::DateParser::date(dateText, reference).value_or(reference);
}

// ---- actions ----

std::optional<QString> SummaryStage::storeEdit(const QString& summary) {
    const auto* doc = document();
    if (!doc || !services_.library()) return std::nullopt;
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // Tasks and decisions are derived anew from the edited text and handed over in the same call
    // as the text, so the stored items do not lag behind it. The returned optional carries a
    // failure message; without one, no error was raised.
    const std::optional<storage::SummaryItems> items =
        services_.extractItems
            ? services_.extractItems(summary, doc->meeting.startedAt, zone)
            : intelligence::SummaryExtractor::extract(summary, doc->meeting.startedAt, zone);
    try {
        services_.library()->editSummary(summary, id_, items, services_.now());
    } catch (const support::Error& error) {
        return error.description();
    }
    // Reached only after the write went through, so a failed edit does not schedule the mirror
    // file. Reloading document_ is left to the callers.
    if (auto* mirror = services_.mirrorWriter()) mirror->schedule(id_, std::chrono::seconds(2));
    return std::nullopt;
}

void SummaryStage::saveEdit() {
    const auto* doc = document();
    if (!doc) return;
    // Saving what is stored already is no edit: the summary keeps its version and edit mark.
    if (doc->meeting.summaryMarkdown == draft_) {
        setEditing(false);
        setError({});
        return;
    }
    // On failure the editor stays open and the draft is kept, so the user's text is not lost and
    // can be saved again.
    if (const auto failure = storeEdit(draft_)) {
        setError(afterMeetingText("Zusammenfassung konnte nicht gespeichert werden: ") + *failure);
        return;
    }
    setEditing(false);
    setError({});
    refresh();
}

void SummaryStage::changeDate(const QString& blockText, int index, const QDateTime& date) {
    const auto* doc = document();
    if (!doc || !doc->meeting.summaryMarkdown) return;
    const auto next =
        changedDate(*doc->meeting.summaryMarkdown, blockText, index, date, QTimeZone::systemTimeZone());
    // Nothing is written when the block is gone or the chosen day gives the same text, so picking
    // the same date again does not count as an edit.
    if (!next || *next == *doc->meeting.summaryMarkdown) return;
    if (const auto failure = storeEdit(*next)) {
        setError(*failure);
        return;
    }
    refresh();
}

void SummaryStage::correctTermOf(const QString& line) {
    if (LibraryModel* library = MeetingPageServices::installed().library) library->correctTermOf(line);
}

void SummaryStage::replaceLine(const QString& oldLine, const QString& newLine) {
    const auto* doc = document();
    if (!doc || !doc->meeting.summaryMarkdown) return;
    const auto next = replacedLine(*doc->meeting.summaryMarkdown, oldLine, newLine);
    // The same guard as in changeDate(): an unknown line or an unchanged text leaves the stored
    // summary alone.
    if (!next || *next == *doc->meeting.summaryMarkdown) return;
    if (const auto failure = storeEdit(*next)) {
        setError(*failure);
        return;
    }
    refresh();
}

void SummaryStage::confirmSpeakers() {
    if (!services_.library() || id_.isNull()) return;
    // Each open speaker is marked in its own try block, so one failed write stops neither the
    // others nor the confirmation below. With 5 speakers, 2 with a contact and 1 already unknown,
    // the remaining 2 are marked.
    for (const auto& s : readSpeakers()) {
        if (s.contact || s.speaker.isUnknown) continue;
        try {
            services_.library()->markSpeakerUnknown(s.speaker.id);
        } catch (const support::Error&) {
        }
    }
    try {
        services_.library()->confirmSpeakers(id_, services_.now().now());
    } catch (const support::Error&) {
    }
    refresh();
}

void SummaryStage::confirm(const QString& templateId) {
    if (!services_.library() || id_.isNull()) return;
    // Has to come before the run, so that the runner starts from settled speakers and a stored
    // confirmation. Without a runner the confirmation still stands and just no summary is started.
    confirmSpeakers();
    std::optional<QUuid> chosen;
    // An empty id means no template was chosen and is passed on as nullopt, not as a null id.
    if (!templateId.isEmpty()) chosen = QUuid::fromString(templateId);
    if (services_.summaries) services_.summaries->run(id_, chosen, std::nullopt);
    refresh();
}

void SummaryStage::chooseDetail(const QString& raw) {
    // Text that names no known level is rejected before it is stored, so detail() can parse again
    // what is written here.
    if (!services_.library() || !support::parseEnum<SummaryDetail>(raw)) return;
    try {
        services_.library()->setSummaryDetail(raw, id_);
    } catch (const support::Error&) {
    }
    refresh();
}

void SummaryStage::retrySeparation() {
    if (!services_.runSeparation || !services_.summaries) return;
    // The provider is read at this moment, so a retry uses the current setting even if the failed
    // run used another one.
    services_.runSeparation(id_, services_.summaries->settings().batchProvider());
}

} // namespace app
