/*
 * Chooses the calendar event that best fits a moment and an optional hint from a running call.
 * best() first discards events that cannot be the meeting, then ranks the rest by scoreOf(), which
 * draws on the link functions and on similar(). Titles are compared in the form normalized() gives
 * them.
 */
#include "CalendarSources/EventChooser.h"

#include <QStringDecoder>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace calendarsources::EventChooser {

namespace {

constexpr qint64 earlyStartSeconds = 900;

// The weights rank the evidence: a matching Meet code outweighs the other signs together, which
// add up to at most 350.
double scoreOf(const CalendarEvent& event, const QDateTime& at, const std::optional<CallHint>& hint) {
    double score = 0;
    if (hint) {
        if (hint->meetCode && event.joinURL && meetCode(*event.joinURL) == hint->meetCode)
            score += 1000;
        if (hint->provider && event.joinURL && callProviderOfURL(*event.joinURL) == hint->provider)
            score += 100;
        if (hint->title && similar(*hint->title, event.title))
            score += 200;
    }
    if (!event.invitees.isEmpty())
        score += 50;
    const double hours = std::abs(double(at.msecsTo(event.start))) / 1000.0 / 3600.0;
    // Distance counts the same before and after the start and costs at most 30, less than the 50
    // for invitees. Without a hint, an event with invitees that began 30 minutes ago gets 50 - 2.5
    // = 47.5.
    score -= 5 * std::min(6.0, hours);
    return score;
}

bool isLetterMarkOrDigit(char32_t scalar) {
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

} // namespace

QString normalized(const QString& text) {
    // Decompose and drop the non-spacing marks: the accents go, the base letters stay.
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (char32_t scalar : decomposed.toUcs4()) {
        if (QChar::category(scalar) == QChar::Mark_NonSpacing)
            continue;
        if (isLetterMarkOrDigit(scalar))
            kept.append(QString::fromUcs4(&scalar, 1));
    }
    // Puts together again what the decomposition split and the filter kept, such as Korean
    // syllables.
    return kept.normalized(QString::NormalizationForm_C);
}

bool similar(const QString& a, const QString& b) {
    const QString first = normalized(a);
    const QString second = normalized(b);
    // Measured after normalising; without this an empty title would be contained in any other.
    if (first.size() < 3 || second.size() < 3)
        return false;
    return first == second || first.contains(second) || second.contains(first);
}

std::optional<CalendarEvent> best(const QList<CalendarEvent>& events, const QDateTime& at,
                                  const std::optional<CallHint>& hint) {
    const QDateTime latestStart = at.addSecs(earlyStartSeconds);
    const CalendarEvent* choice = nullptr;
    double choiceScore = 0;
    for (const CalendarEvent& event : events) {
        // An event ending exactly at the moment is out; one starting exactly 15 minutes later is
        // still in.
        if (event.isAllDay || event.isDeclined || !(event.end > at) || event.start > latestStart)
            continue;
        const double score = scoreOf(event, at, hint);
        // The first candidate is taken whatever its score, since a score can be negative.
        if (!choice || score > choiceScore) {
            choice = &event;
            choiceScore = score;
        }
    }
    if (!choice)
        return std::nullopt;
    return *choice;
}

} // namespace calendarsources::EventChooser
