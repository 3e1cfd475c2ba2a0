/*
 * Holds the state of the mention popup. update() takes the "@" range with the people found and
 * builds the entries, handle() moves the highlight, accepts or dismisses, and setOptions() mirrors
 * the entries into the rows the view shows. The dismissed position links the two: handle() sets it
 * on cancel, and update() keeps the list empty while the range still starts there.
 */
#include "MentionCompletion.h"

#include "Support/TextFolding.h"

#include <algorithm>

namespace meetingnotes {

namespace {
QString withoutOuterBlanks(const QString& s) {
    qsizetype from = 0, to = s.size();
    while (from < to && (s.at(from) == u' ' || s.at(from) == u'\t'))
        ++from;
    while (to > from && (s.at(to - 1) == u' ' || s.at(to - 1) == u'\t'))
        --to;
    return s.mid(from, to - from);
}
} // namespace

void MentionCompletion::update(const std::optional<support::TextRange>& range, const QString& query,
                               const QList<storage::Contact>& contacts, const QStringList* foldedNames) {
    // Leaving the word also forgets the dismissal, so a later "@" at the same position opens the
    // popup again.
    if (!range) {
        dismissedAt_.reset();
        if (range_) {
            range_.reset();
            emit rangeChanged();
        }
        setOptions({});
        return;
    }
    if (range != range_) {
        range_ = range;
        emit rangeChanged();
    }
    if (dismissedAt_ == range->start) {
        setOptions({});
        return;
    }
    const QString q = withoutOuterBlanks(query);
    QList<Option> next;
    for (qsizetype i = 0; i < contacts.size() && i < maxPeople; ++i)
        next.append(contacts.at(i));
    const QString folded = support::fold(q);
    bool named = false;
    // Looks through all contacts, not just the five shown: an exact match in sixth place still
    // suppresses the create entry.
    for (qsizetype i = 0; i < contacts.size() && !named; ++i)
        named = (foldedNames ? foldedNames->at(i) : support::fold(contacts.at(i).name)) == folded;
    if (!named && q.size() >= 2) next.append(Create{q});
    // Goes before the new rows: a highlight of 4 would otherwise point past a list that shrank to
    // one entry. An unchanged list keeps its highlight.
    if (next != options_ && highlighted_ != 0) setHighlighted(0);
    setOptions(next);
}

bool MentionCompletion::handle(Command command, const std::function<void(const Option&)>& accept) {
    // With no entries even Escape and Return are left to the editor.
    if (options_.isEmpty()) return false;
    const int count = int(options_.size());
    switch (command) {
    case Command::tab:
    case Command::newline:
        if (accept) accept(options_.at(std::min(highlighted_, count - 1)));
        return true;
    case Command::down: setHighlighted((highlighted_ + 1) % count); return true;
    // Adding count - 1 steps back without a negative remainder: with 3 entries, 0 goes to 2.
    case Command::up: setHighlighted((highlighted_ + count - 1) % count); return true;
    case Command::cancel:
        dismissedAt_ = range_ ? std::optional<qsizetype>(range_->start) : std::nullopt;
        setOptions({});
        return true;
    case Command::other: break;
    }
    return false;
}

void MentionCompletion::place(double x, double y, double width) {
    // In an editor 600 wide x is at most 320; in one narrower than the popup it is 0.
    x = std::max(0.0, std::min(x, width - popupWidth));
    if (x == anchorX_ && y == anchorY_) return;
    anchorX_ = x;
    anchorY_ = y;
    emit anchorChanged();
}

void MentionCompletion::setOptions(const QList<Option>& options) {
    if (options == options_) return;
    options_ = options;
    QList<QVariantMap> rows;
    for (const Option& option : options) {
        if (const auto* contact = std::get_if<storage::Contact>(&option))
            rows.append({{"kind", "contact"},
                         {"name", contact->name},
                         {"detail", contact->role.value_or(contact->company.value_or(QString()))}});
        else
            rows.append({{"kind", "create"}, {"name", std::get<Create>(option).name}, {"detail", QString()}});
    }
    rows_.setRows(rows);
}

void MentionCompletion::setHighlighted(int index) {
    if (index == highlighted_) return;
    highlighted_ = index;
    emit highlightedChanged();
}

} // namespace meetingnotes
