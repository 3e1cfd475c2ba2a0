#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace speechtest {

// English speech made by espeak-ng, one sentence after another with a second of pause before,
// between and after them, at 16 kHz mono 16-bit (resampled by sox) over a faint repeatable noise
// floor, as a microphone never gives digital silence. Where each sentence is audible is measured
// by sox on the clean speech.
struct SpokenAudio {
    struct Stretch {
        qint64 startMs = 0;
        qint64 endMs = 0;
    };

    std::vector<std::int16_t> samples;
    QStringList sentences;
    std::vector<Stretch> spoken; // one per sentence

    // Fails the running test (and leaves the samples empty) when a tool is missing or fails.
    static SpokenAudio make(const QString& folder, const QStringList& sentences,
                            const QString& voice = "en-us+f2", int wordsPerMinute = 130);
};

} // namespace speechtest
