#include "App/Sources/Recorder/LiveTranscriptModel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <random>

using namespace livetranscription;
using audiocapture::TrackKind;

namespace {

// The list model against the transcript's own visible() after every event of a meeting with late
// finals (earlier starts arriving after later ones), echoes of the meeting audio on the microphone
// and previews: always the same rows, and an append at the end is one inserted row, never a reset.
TEST(LiveTranscriptModel, RowsAlwaysEqualTheVisibleFinals) {
    std::mt19937 random(3);
    LiveTranscript transcript;
    app::LiveTranscriptModel model;
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
    const QStringList sentences{"wir sehen uns morgen", "das Angebot steht", "bitte noch die Zahlen",
                                "gut dann machen wir das so"};
    int appendsAtTheEnd = 0;
    qint64 latest = 0;
    for (int i = 0; i < 400; ++i) {
        const bool late = random() % 10 == 0;
        const qint64 start = late ? std::max<qint64>(0, latest - 5000) : latest + 1000;
        const TrackKind track = random() % 2 ? TrackKind::system : TrackKind::mic;
        const QString text = sentences[int(random() % sentences.size())];
        const TranscriptSegment segment{QUuid::createUuid(), track, start, start + 900, text, std::nullopt, "de"};
        transcript.apply(VolatileSegment{segment}, track, 0);
        model.update(transcript, false);
        const qsizetype resetsBefore = resets.count();
        const int rowsBefore = model.rowCount();
        const qsizetype echoesBefore = transcript.echoIDs().size();
        transcript.apply(FinalSegment{segment}, track, 0);
        model.update(transcript);
        if (!late && transcript.echoIDs().size() == echoesBefore && start >= latest) {
            ++appendsAtTheEnd;
            EXPECT_EQ(resets.count(), resetsBefore) << "an append at the end resets nothing";
            EXPECT_EQ(model.rowCount(), rowsBefore + 1);
        }
        latest = std::max(latest, start);
        ASSERT_EQ(model.rows(), transcript.visible()) << "after event " << i;
    }
    EXPECT_GT(appendsAtTheEnd, 200);
    EXPECT_GT(transcript.echoIDs().size(), 0) << "the meeting had echoes";
}

} // namespace
