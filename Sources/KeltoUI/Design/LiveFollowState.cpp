/*
 * Turns scroll reports into a follow flag plus a count of lines missed since the reader left the
 * end. atBottomChanged() and jump() switch the flag, grew() asks for scrolling only while it is
 * set, and newLines() subtracts the line count stored on leaving from the current one.
 */
#include "LiveFollowState.h"

#include <QCoreApplication>
#include <algorithm>

namespace keltoui {

LiveFollowState::LiveFollowState(QObject* parent) : QObject(parent) {}

void LiveFollowState::setUserScrolling(bool scrolling) {
    if (userScrolling_ == scrolling) return;
    userScrolling_ = scrolling;
    emit userScrollingChanged();
}

void LiveFollowState::setLineCount(int count) {
    if (lineCount_ == count) return;
    lineCount_ = count;
    emit linesChanged();
}

int LiveFollowState::newLines() const {
    // Left at 120 lines with 123 now gives 3; a list that has since shrunk gives 0, not a negative
    // number.
    return std::max(0, lineCount_ - linesWhenLeft_);
}

void LiveFollowState::setSampleNewLines(int lines) {
    if (sampleNewLines_ == lines) return;
    sampleNewLines_ = lines;
    if (lines >= 0) {
        linesWhenLeft_ = lineCount_ - lines;
        emit linesChanged();
        setFollowing(false);
    }
}

void LiveFollowState::atBottomChanged(bool atBottom) {
    const std::optional<bool> previous = std::exchange(atBottom_, atBottom);
    // The first report only sets the baseline, so opening a view away from its end does not stop
    // following.
    if (!previous || *previous == atBottom) return;
    if (atBottom) {
        setFollowing(true);
    } else if (userScrolling_ && following_) {
        // Stored before following ends, so handlers of followingChanged already read a newLines of
        // 0.
        linesWhenLeft_ = lineCount_;
        emit linesChanged();
        setFollowing(false);
    }
    // Content growing faster than the view follows never ends following.
}

void LiveFollowState::grew() {
    if (following_) emit scrollToEnd(growthScrollMs);
}

void LiveFollowState::jump() {
    setFollowing(true);
    emit scrollToEnd(jumpScrollMs);
}

bool LiveFollowState::isAtBottom(double offset, double visible, double content, double insets, double slack) {
    return offset + visible >= content + insets - slack;
}

QString LiveFollowState::jumpLabel(int newLines) {
    if (newLines < 1) return jumpTip();
    return QCoreApplication::translate("KeltoUI", "Zum Live-Text springen, %1 neue Zeilen").arg(newLines);
}

QString LiveFollowState::jumpTip() {
    return QCoreApplication::translate("KeltoUI", "Zum Live-Text springen");
}

void LiveFollowState::setFollowing(bool following) {
    if (following_ == following) return;
    following_ = following;
    emit followingChanged();
}

} // namespace keltoui
