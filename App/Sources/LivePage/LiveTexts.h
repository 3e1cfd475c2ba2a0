#pragma once

#include "App/Sources/Recorder/RecorderParts.h"
#include "AudioCapture/AudioLevel.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <map>
#include <optional>

namespace livepage {

using app::MicrophoneNote;
using audiocapture::TrackKind;

// The rules and texts of the live side, free of views, so that tests reach every one of them.
namespace texts {

// Whole seconds as "mm:ss" below an hour, "h:mm:ss" from then on; negative counts as 0.
QString clock(qint64 seconds);
// Seconds from `start` to `now`, truncated toward zero (never below 0 for the clock).
qint64 elapsedSeconds(const QDateTime& start, const QDateTime& now);
// The level both capsules show: the loudest track's rms mapped from -60...0 dB onto 0...1, in
// single precision; no tracks count as -160 dB.
double captureLevel(const std::map<TrackKind, audiocapture::AudioLevel>& levels);
// Whether two capture levels would look different on a waveform: into or out of nothing always,
// otherwise a step of the recorder's visible level step (app::LevelMailbox) or more.
bool levelsLookDifferent(double a, double b);

// The language badge's accessible label: "DE" exactly names German, anything else English.
QString languageBadgeLabel(const QString& code);
QString languageBadgeHelp();

// "Neues Meeting in <app>. Aktuelles beenden und neues aufnehmen?"
QString switchQuestion(const QString& app);

// The capsule's microphone note: title and help text.
QString microphoneNoteTitle(const MicrophoneNote& note);
QString microphoneNoteHelp(const MicrophoneNote& note);

// The status line under the live page's title: the day and start time while recording, else the
// start prompt.
QString meta(bool recording, const QDateTime& startedAt, const QLocale& locale = QLocale());
// The short day of the meeting lists (MeetingFormat::day): abbreviated weekday, day and two-digit
// month in the locale's order and punctuation.
QString day(const QDateTime& date, const QLocale& locale = QLocale());

// The transcript column's width: the stored width within 220 and the page width minus 360 (that
// bound itself never below 220).
double transcriptColumnWidth(double stored, double pageWidth);

// The speaker of a live segment: the user for the microphone; "Sprecher A".."Z" for the labels
// 1..26 of the other side (digits with one optional sign); else "Gegenseite".
QString speakerName(TrackKind track, const std::optional<QString>& label, const QString& selfName);

// The briefing's hide key of an event: title, "|", start in seconds since 1970 as the shortest
// double text that reads back the same, always with a fraction ("1700000000.0").
QString briefingHideKey(const QString& title, const QDateTime& start);

} // namespace texts
} // namespace livepage
