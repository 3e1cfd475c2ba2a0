/*
 * Turns a meeting's speakers into list rows, each with the lines that speaker said and perhaps a
 * suggested contact. show() takes over the document and the speakers, orders them by contributions
 * and works out how many lead; rebuild() derives the rows from that, and toggle() repeats only
 * this last part. Rows point into document_, so a new document needs a rebuild before the rows are
 * read. Stepping changes just the remembered line of one speaker, and assign() writes to the
 * library without touching the rows, which follow at the next show().
 */
#include "App/Sources/AfterMeeting/SpeakerStep.h"
#include "AfterMeetingText.h"

#include "App/Sources/Summaries/Summaries.h"
#include "App/Sources/Mirror/MirrorWriter.h"
#include "Intelligence/SpeakerNameSuggester.h"
#include "Support/Graphemes.h"

#include <QCoreApplication>
#include <algorithm>

namespace app {

namespace {
constexpr qsizetype quoteLength = 90;
} // namespace

SpeakerStep::SpeakerStep(QObject* parent)
    : QAbstractListModel(parent), services_(AfterMeetingServices::shared()) {}

qsizetype SpeakerStep::leadingCount(const QList<qint64>& orderedCounts) {
    qint64 total = 0;
    for (qint64 count : orderedCounts)
        total += count;
    const double divisor = double(std::max<qint64>(total, 1));
    qsizetype leading = 0;
    // Counts of 40, 30, 15, 9, 5 and 1 add up to 100: the fifth speaker has exactly 5 % and leads,
    // the sixth has 1 % and does not, so the result is 5. Because the input descends, the leaders
    // form an unbroken run from the start, which rebuild() and quietCount() rely on.
    for (qsizetype i = 0; i < orderedCounts.size(); ++i)
        if (i < 4 || double(orderedCounts[i]) / divisor >= 0.05) leading = i + 1;
    return leading;
}

qsizetype SpeakerStep::defaultLine(const QStringList& texts) {
    qsizetype best = 0;
    // Starting below zero lets even an empty first text be chosen; the strict comparison below
    // then keeps the earlier of two equally long ones. An empty list gives 0.
    qsizetype longest = -1;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const qsizetype length = support::graphemeCount(texts[i]);
        if (length > longest) {
            longest = length;
            best = i;
        }
    }
    return best;
}

QString SpeakerStep::quote(const QString& text) {
    const QList<qsizetype> bounds = support::graphemeBoundaries(text);
    // The boundaries include both ends of the text, hence one more than there are characters. For
    // 91 characters bounds[90] is where the last one begins, so the cut keeps 90 whole characters
    // and does not split a combined one.
    const qsizetype characters = bounds.size() - 1;
    if (characters <= quoteLength) return u'„' + text + u'“';
    return u'„' + text.left(bounds[quoteLength]) + QStringLiteral(" …“");
}

void SpeakerStep::show(const QUuid& meetingId, const std::optional<storage::MeetingDocument>& document,
                       QList<storage::AppDatabase::SpeakerSummary> speakers) {
    beginResetModel();
    // Folding, stepped lines and an open picker belong to one meeting. A refresh of the same
    // meeting keeps them, so the list does not jump back while the user works in it.
    if (meetingId != meetingId_) {
        showAll_ = false;
        lineIndex_.clear();
        if (picking_) {
            picking_.reset();
            emit pickingChanged();
        }
    }
    meetingId_ = meetingId;
    document_ = document;
    std::stable_sort(speakers.begin(), speakers.end(),
                     [](const auto& a, const auto& b) { return a.segmentCount > b.segmentCount; });
    ordered_ = std::move(speakers);
    QList<qint64> counts;
    for (const auto& s : ordered_)
        counts.append(s.segmentCount);
    leading_ = leadingCount(counts);
    rebuild();
    endResetModel();
    emit shownChanged();
}

bool SpeakerStep::isOpen(const storage::AppDatabase::SpeakerSummary& speaker) const {
    return !speaker.contact && !speaker.speaker.isUnknown;
}

// Needs ordered_, leading_ and document_ to be current, and runs between beginResetModel() and
// endResetModel() because it replaces the whole row list.
void SpeakerStep::rebuild() {
    rows_.clear();
    QHash<QUuid, NameSuggestion> suggestions;
    if (document_) {
        QHash<QUuid, QUuid> assigned;
        for (const auto& s : ordered_)
            if (s.contact) assigned.insert(s.speaker.id, s.contact->id);
        if (services_.nameSuggestions) {
            suggestions = services_.nameSuggestions(*document_, services_.allContacts(), assigned);
        } else {
            const auto all = intelligence::SpeakerNameSuggester::suggest(
                document_->lines, services_.allContacts(), document_->invitees, assigned);
            // The suggester may hold several candidates for a speaker; the row gets the first, and
            // a speaker with an empty list gets no entry.
            for (auto it = all.constBegin(); it != all.constEnd(); ++it)
                if (!it->isEmpty()) suggestions.insert(it.key(), {it->first().contact, it->first().reason});
        }
    }
    const qsizetype shown = showAll_ ? ordered_.size() : leading_;
    for (qsizetype i = 0; i < shown; ++i) {
        Row row{ordered_[i], {}, std::nullopt};
        if (document_)
            for (const auto& line : document_->lines)
                if (line.segment.speakerId == row.speaker.speaker.id) row.lines.append(&line);
        if (const auto it = suggestions.constFind(row.speaker.speaker.id); it != suggestions.constEnd())
            row.suggestion = *it;
        rows_.append(std::move(row));
    }
}

int SpeakerStep::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QHash<int, QByteArray> SpeakerStep::roleNames() const {
    return {{SpeakerIdRole, "speakerId"},
            {SymbolRole, "symbol"},
            {OpenRole, "open"},
            {TitleRole, "title"},
            {SampleCountRole, "sampleCount"},
            {CounterRole, "counter"},
            {QuoteRole, "quote"},
            {SuggestionRole, "suggestion"},
            {SuggestionReasonRole, "suggestionReason"},
            {PickerTitleRole, "pickerTitle"}};
}

qsizetype SpeakerStep::shownLine(const Row& row) const {
    const qsizetype count = row.lines.size();
    if (count == 0) return 0;
    // -1 means the user has not stepped for this speaker yet, so the default line is worked out
    // below.
    qsizetype index = lineIndex_.value(row.speaker.speaker.id, -1);
    if (index < 0) {
        QStringList texts;
        for (const auto* line : row.lines)
            texts.append(line->segment.text);
        index = defaultLine(texts);
    }
    // A remembered index can outlive a refresh that brought fewer lines: 7 with 5 lines left
    // becomes 4.
    return std::min(count - 1, index);
}

QVariant SpeakerStep::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const Row& row = rows_[index.row()];
    const auto& s = row.speaker;
    const bool open = isOpen(s);
    switch (role) {
    case SpeakerIdRole:
        return s.speaker.id.toString(QUuid::WithoutBraces);
    case SymbolRole:
        return s.contact             ? QStringLiteral("checkmark.circle.fill")
               : s.speaker.isUnknown ? QStringLiteral("questionmark.circle")
                                     : QStringLiteral("circle");
    case OpenRole:
        return open;
    case TitleRole:
        return s.displayName + QStringLiteral(" · ") + contributions(s.segmentCount);
    case SampleCountRole:
        return int(row.lines.size());
    case CounterRole:
        return row.lines.isEmpty() ? QString()
                                   : QStringLiteral("%1/%2").arg(shownLine(row) + 1).arg(row.lines.size());
    case QuoteRole:
        return row.lines.isEmpty() ? QString() : quote(row.lines[shownLine(row)]->segment.text);
    case SuggestionRole:
        if (open && row.suggestion && row.suggestion->contact) return row.suggestion->contact->name + u'?';
        return QString();
    case SuggestionReasonRole:
        return row.suggestion ? row.suggestion->reason : QString();
    case PickerTitleRole:
        return open ? afterMeetingText("Zuordnen …") : afterMeetingText("Ändern …");
    default:
        return {};
    }
}

int SpeakerStep::quietCount() const {
    return int(ordered_.size() - leading_);
}

QString SpeakerStep::toggleText() const {
    if (showAll_) return afterMeetingText("Weniger zeigen");
    return QString::number(quietCount()) + afterMeetingText(" weitere mit wenig Redeanteil");
}

void SpeakerStep::toggle() {
    beginResetModel();
    showAll_ = !showAll_;
    rebuild();
    endResetModel();
    emit shownChanged();
}

void SpeakerStep::step(int row, int by) {
    if (row < 0 || row >= rows_.size()) return;
    const Row& r = rows_[row];
    const qsizetype count = r.lines.size();
    if (count == 0) return;
    // Adding count before the modulo keeps a step back from the first line in range: with 3 lines,
    // (0 - 1 + 3) % 3 is 2, the last line, and one step forward from there gives (2 + 1 + 3) % 3 =
    // 0.
    const qsizetype next = (shownLine(r) + by + count) % count;
    lineIndex_.insert(r.speaker.speaker.id, next);
    emit dataChanged(index(row), index(row), {CounterRole, QuoteRole});
    emit focusRequested(r.lines[next]->segment.id.toString(QUuid::WithoutBraces));
}

void SpeakerStep::previous(int row) {
    step(row, -1);
}
void SpeakerStep::next(int row) {
    step(row, 1);
}

void SpeakerStep::focusSample(int row) {
    if (row < 0 || row >= rows_.size() || rows_[row].lines.isEmpty()) return;
    emit focusRequested(rows_[row].lines[shownLine(rows_[row])]->segment.id.toString(QUuid::WithoutBraces));
}

void SpeakerStep::acceptSuggestion(int row) {
    if (row < 0 || row >= rows_.size()) return;
    // A copy, not a reference: assign() takes the speaker by reference and notifies the runner,
    // and if that leads back to show(), rows_ is cleared while the speaker is still in use.
    const Row r = rows_[row];
    if (!isOpen(r.speaker) || !r.suggestion || !r.suggestion->contact) return;
    assign(r.speaker, r.suggestion->contact->id);
}

void SpeakerStep::openPicker(int row) {
    if (row < 0 || row >= rows_.size()) return;
    // Keeps the speaker's id rather than the row number, since a refresh can reorder the rows
    // while the picker is open.
    picking_ = rows_[row].speaker.speaker.id;
    emit pickingChanged();
}

void SpeakerStep::pickerClosed(const QString& speakerId) {
    if (!picking_ || *picking_ != QUuid::fromString(speakerId)) return;
    picking_.reset();
    emit pickingChanged();
}

void SpeakerStep::assign(const storage::AppDatabase::SpeakerSummary& speaker, const QUuid& contactId) {
    if (services_.library()) {
        try {
            services_.library()->assignSpeaker(speaker.speaker.id, contactId);
        } catch (const support::Error&) {
            // Dropped: the list shows what is stored; the runner and the mirror are told anyway.
        }
    }
    if (services_.summaries) services_.summaries->speakersChanged(meetingId_);
    if (auto* mirror = services_.mirrorWriter()) mirror->schedule(meetingId_, std::chrono::seconds(2));
}

} // namespace app
