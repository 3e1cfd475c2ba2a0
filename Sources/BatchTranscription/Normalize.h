#pragma once

#include "BatchTranscription/BatchResult.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace batchtranscription {

// Raw provider turns made into clean speaker turns: sorted by start (stable), texts trimmed and
// blank turns dropped, speakers relabelled "1", "2", … in order of their first kept turn, and a
// turn merged into the one before when both have the same label and it starts less than
// `mergeGapMs` after that one's end (overlaps included), unless that one's text already holds
// `longestText` characters or the merged text would hold more than twice as many. A merged turn
// keeps the first start and language and takes the later end. At most `maxUtterances` turns are
// kept, the earliest. Pure.
QList<BatchUtterance> normalize(QList<BatchUtterance> utterances, qint64 mergeGapMs,
                                qsizetype longestText = longestUtteranceText);

// The most frequent string; nothing for an empty list. Of several equally frequent ones any may
// come back. Pure.
std::optional<QString> majority(const QStringList& values);

} // namespace batchtranscription
