/*
 * Checks how a stored transcript derives its speakers, the choice of other speakers for a line,
 * the text about hidden lines and its time labels. The speaker list and the clock are static
 * functions; the other two are read from a model filled with the same lines.
 */
#include "App/Sources/MeetingPage/StoredTranscript.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The number becomes the first field of the speaker's id, so equal numbers mean the same speaker
// whatever the name. Without a number the line has no speaker and acts as a marker.
storage::MeetingDocument::Line line(std::optional<int> speaker, const char* name) {
    storage::Segment segment;
    segment.id = QUuid::createUuid();
    if (speaker) segment.speakerId = QUuid(uint(*speaker), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    return storage::MeetingDocument::Line(segment, QString::fromUtf8(name), false);
}

TEST(StoredTranscript, SpeakersInOrderOfFirstWordsAndHiddenText) {
    const QList<storage::MeetingDocument::Line> lines = {line(2, "Anna"), line(std::nullopt, "Hinweis"),
                                                        line(1, "Anna"), line(2, "Anna (später)")};
    // The lines carry speakers 2, none, 1, 2, which gives the list 2, 1. Speaker 2 keeps the name
    // of its first line, not the later one.
    const auto speakers = app::StoredTranscript::speakers(lines);
    ASSERT_EQ(speakers.size(), 2); // the same name twice stays two speakers; a marker adds none
    EXPECT_EQ(speakers[0].second, QStringLiteral("Anna"));
    EXPECT_EQ(speakers[0].first, *lines[0].segment.speakerId);
    EXPECT_EQ(speakers[1].first, *lines[2].segment.speakerId);

    app::StoredTranscript model;
    model.setLines(lines);
    // A line without a speaker may go to every speaker; the others to every other one.
    EXPECT_EQ(model.data(model.index(1), app::StoredTranscript::OtherSpeakersRole).toList().size(), 2);
    EXPECT_EQ(model.data(model.index(0), app::StoredTranscript::OtherSpeakersRole).toList().size(), 1);
    // Nothing hidden gives an empty text. One and two need separate wordings because noun and verb
    // both change.
    EXPECT_EQ(model.hiddenText(), QString());
    model.setHiddenCount(1);
    EXPECT_EQ(model.hiddenText(), QStringLiteral("1 Satz ausgeblendet, gehört nicht zum Meeting"));
    model.setHiddenCount(2);
    EXPECT_EQ(model.hiddenText(), QStringLiteral("2 Sätze ausgeblendet, gehören nicht zum Meeting"));
    // Milliseconds are cut off, not rounded: 3,599,999 ms is still 59:59. The hour appears from
    // 3,600,000 ms on.
    EXPECT_EQ(app::StoredTranscript::clock(3'599'999), QStringLiteral("59:59"));
    EXPECT_EQ(app::StoredTranscript::clock(3'600'000), QStringLiteral("1:00:00"));
}

} // namespace
