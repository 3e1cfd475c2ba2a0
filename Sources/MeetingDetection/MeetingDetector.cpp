/*
 * Debounces snapshots of microphone users into started, ended and other events, at most one per
 * snapshot. While no app is active, update() times the first candidate by name; once one is
 * active, it times that app's absence and, while it is present, the first of the remaining
 * candidates. All waiting is measured between the times passed in, so a delay can only run out on
 * a call to update().
 */
#include "MeetingDetection/MeetingDetector.h"

#include <algorithm>

namespace meetingdetection {

namespace {

double secondsBetween(const QDateTime& from, const QDateTime& to) {
    return double(from.msecsTo(to)) / 1000.0;
}

// The candidate with the smallest name; the list is never empty here.
const MeetingApp& firstByName(const QList<MeetingApp>& apps) {
    return *std::min_element(apps.begin(), apps.end(), [](const MeetingApp& a, const MeetingApp& b) {
        return MeetingDetector::nameLess(a.name, b.name);
    });
}

} // namespace

bool MeetingDetector::nameLess(const QString& a, const QString& b) {
    // Normalising first makes a composed and a decomposed "é" compare equal. Code points are
    // compared because UTF-16 units would sort characters beyond U+FFFF before U+E000.
    const QList<uint> left = a.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> right = b.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

std::optional<MeetingDetector::Event> MeetingDetector::update(const QSet<QString>& inputUsers, const QDateTime& now) {
    QList<MeetingApp> candidates;
    for (const QString& bundleID : inputUsers) {
        const std::optional<MeetingApp> app = MeetingApp::meetingApp(bundleID, MeetingApp::known());
        if (app && !ignored.contains(app->name)) candidates.append(*app);
    }

    if (!active_) {
        if (candidates.isEmpty()) {
            candidateSince_.reset();
            return std::nullopt;
        }
        const MeetingApp& first = firstByName(candidates);
        // A change of first candidate restarts the wait: with a delay of 5 s, A seen at 0 s and a
        // smaller name at 3 s, the start comes at 8 s at the earliest.
        if (!candidateSince_ || candidateSince_->app != first) candidateSince_ = Since{first, now};
        if (secondsBetween(candidateSince_->at, now) >= startDelay) {
            active_ = first;
            candidateSince_.reset();
            return Event{Event::Kind::started, first};
        }
        return std::nullopt;
    }

    // A copy, because reset() empties active_ before the ended event is built from it.
    const MeetingApp active = *active_;
    if (!candidates.contains(active)) {
        if (!releasedAt_) releasedAt_ = now;
        if (secondsBetween(*releasedAt_, now) >= endGrace) {
            reset();
            return Event{Event::Kind::ended, active};
        }
        return std::nullopt;
    }

    // One snapshot with the active app cancels the running grace period; the next absence counts
    // from zero.
    releasedAt_.reset();
    candidates.removeAll(active);
    if (candidates.isEmpty()) {
        otherSince_.reset();
        return std::nullopt;
    }
    const MeetingApp& other = firstByName(candidates);
    if (!otherSince_ || otherSince_->app != other) otherSince_ = Since{other, now};
    // The last announced app is not announced again until another one has been announced or
    // reset() runs.
    if (announcedOther_ == other) return std::nullopt;
    if (secondsBetween(otherSince_->at, now) >= startDelay) {
        announcedOther_ = other;
        return Event{Event::Kind::other, other};
    }
    return std::nullopt;
}

void MeetingDetector::reset() {
    active_.reset();
    candidateSince_.reset();
    releasedAt_.reset();
    otherSince_.reset();
    announcedOther_.reset();
}

void MeetingDetector::adopt(const MeetingApp& app) {
    reset();
    active_ = app;
}

} // namespace meetingdetection
