/*
 * Connects settings rows and their scroll position to the highlight's current anchor. Each row
 * compares that anchor with its own identifier to decide whether it is lit, while the scroller
 * searches the flickable's content for the matching row and emits the position that centres it.
 * Both react to the same signal, so an emptied anchor unlights the row but requests no scroll.
 */
#include "SettingsAnchorModifier.h"

#include "SettingsHighlight.h"

#include <algorithm>

namespace keltoui {

SettingsAnchorModifier::SettingsAnchorModifier(QQuickItem* parent) : QQuickItem(parent) {
    setHighlight(&SettingsHighlight::shared());
}

void SettingsAnchorModifier::setHighlight(SettingsHighlight* highlight) {
    if (highlight_) disconnect(highlight_, nullptr, this, nullptr);
    highlight_ = highlight;
    if (highlight_)
        connect(highlight_, &SettingsHighlight::anchorChanged, this, &SettingsAnchorModifier::update);
    // The new highlight may already show this row's anchor, or the old one may have lit it, so the
    // state is recomputed at once.
    update();
}

void SettingsAnchorModifier::setAnchorId(const QString& id) {
    if (anchorId_ == id) return;
    anchorId_ = id;
    update();
    emit anchorIdChanged();
}

void SettingsAnchorModifier::update() {
    // The highlight's anchor is empty when nothing is lit, so without the isEmpty test every row
    // without an identifier would light up then.
    const bool lit = highlight_ && !anchorId_.isEmpty() && highlight_->anchor() == anchorId_;
    if (lit_ == lit) return;
    lit_ = lit;
    emit litChanged();
}

// Searches depth first, testing an item before its children; with duplicate identifiers the first
// match in childItems order wins.
SettingsAnchorModifier* SettingsAnchorModifier::find(QQuickItem* root, const QString& id) {
    if (!root || id.isEmpty()) return nullptr;
    if (auto* marked = qobject_cast<SettingsAnchorModifier*>(root); marked && marked->anchorId() == id)
        return marked;
    for (QQuickItem* child : root->childItems())
        if (auto* found = find(child, id)) return found;
    return nullptr;
}

SettingsScroller::SettingsScroller(QObject* parent) : QObject(parent) {
    setHighlight(&SettingsHighlight::shared());
}

void SettingsScroller::setHighlight(SettingsHighlight* highlight) {
    if (highlight_) disconnect(highlight_, nullptr, this, nullptr);
    highlight_ = highlight;
    if (highlight_)
        connect(highlight_, &SettingsHighlight::anchorChanged, this, &SettingsScroller::anchorChanged);
}

void SettingsScroller::setFlickable(QQuickItem* flickable) {
    if (flickable_ == flickable) return;
    flickable_ = flickable;
    emit flickableChanged();
}

std::optional<qreal> SettingsScroller::centringPosition(QQuickItem* flickable, QQuickItem* row) {
    if (!flickable || !row) return std::nullopt;
    auto* content = flickable->property("contentItem").value<QQuickItem*>();
    if (!content || !content->isAncestorOf(row)) return std::nullopt;
    // Measured in the content item's coordinates, so the current scroll offset does not affect it.
    const qreal centre = row->mapToItem(content, QPointF(0, row->height() / 2)).y();
    const qreal viewHeight = flickable->height();
    const qreal originY = flickable->property("originY").toReal();
    const qreal contentHeight = flickable->property("contentHeight").toReal();
    const qreal top = originY - flickable->property("topMargin").toReal();
    // With a view of 400, content of 1000 and no origin or margins, the range is 0 to 600: a
    // centre at 500 gives 300, one at 100 gives 0, one at 900 gives 600. Content of 300 makes
    // bottom -100, and the max below keeps the upper bound from falling under top, which
    // std::clamp requires.
    const qreal bottom = originY + contentHeight + flickable->property("bottomMargin").toReal() - viewHeight;
    // The content item sits at -contentY; the scrollable range starts at originY.
    return std::clamp(centre - viewHeight / 2, top, std::max(top, bottom));
}

void SettingsScroller::anchorChanged() {
    if (!highlight_ || highlight_->anchor().isEmpty() || !flickable_) return;
    auto* content = flickable_->property("contentItem").value<QQuickItem*>();
    // A missing content item or row passes through as null and ends as an empty position, so no
    // signal is sent.
    auto* row = SettingsAnchorModifier::find(content, highlight_->anchor());
    if (const auto position = centringPosition(flickable_, row)) emit scrollRequested(*position);
}

} // namespace keltoui
