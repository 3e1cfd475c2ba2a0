/*
 * Builds the spoken test audio with command-line tools: espeak-ng speaks each sentence into its
 * own file, sox converts, measures, joins and adds noise, and the mix is read back as raw samples.
 * Positions are added up in samples while the parts are made, so they hold only if joining neither
 * drops nor adds any; the size check at the end compares the two.
 */
#include "SpokenAudio.h"

#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

namespace speechtest {

namespace {

qint64 sampleCount(const QString& file) {
    const auto result = testsupport::run(QStringLiteral("soxi"), {QStringLiteral("-s"), file});
    // Output that is not a number counts as 0 samples.
    return result.out.trimmed().toLongLong();
}

} // namespace

SpokenAudio SpokenAudio::make(const QString& folder, const QStringList& sentences, const QString& voice,
                              int wordsPerMinute) {
    using testsupport::run;
    SpokenAudio audio;
    audio.sentences = sentences;
    const QString pause = folder + QStringLiteral("/pause.wav");
    run(QStringLiteral("sox"),
        {"-n", "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", pause, "trim", "0", "1.0"});
    const qint64 pauseSamples = sampleCount(pause);
    QStringList parts{pause};
    // Where the next part begins in the joined speech; the first one follows the opening pause.
    qint64 offset = pauseSamples;
    for (int i = 0; i < sentences.size(); ++i) {
        const QString raw = folder + QStringLiteral("/said%1.wav").arg(i);
        const QString part = folder + QStringLiteral("/part%1.wav").arg(i);
        run(QStringLiteral("espeak-ng"),
            {"-v", voice, "-s", QString::number(wordsPerMinute), "-w", raw, sentences[i]});
        run(QStringLiteral("sox"), {raw, "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", part});
        // Trimming the silence before the first and after the last audible 10 ms (above -45 dBFS)
        // tells where the speech is.
        const QString fromStart = folder + QStringLiteral("/lead%1.wav").arg(i);
        const QString toEnd = folder + QStringLiteral("/trail%1.wav").arg(i);
        run(QStringLiteral("sox"), {part, fromStart, "silence", "1", "0.01", "-45d"});
        // The effect trims only at the front, so the part is reversed for the cut and then turned
        // back.
        run(QStringLiteral("sox"), {part, toEnd, "reverse", "silence", "1", "0.01", "-45d", "reverse"});
        const qint64 total = sampleCount(part);
        const qint64 leading = total - sampleCount(fromStart);
        const qint64 trailing = total - sampleCount(toEnd);
        // 16 samples make a millisecond. With offset 16000, total 32000, leading 800 and trailing
        // 1600, the stretch is 16800 / 16 = 1050 to 46400 / 16 = 2900 ms.
        audio.spoken.push_back({(offset + leading) / 16, (offset + total - trailing) / 16});
        offset += total + pauseSamples;
        parts << part << pause;
    }
    const QString speech = folder + QStringLiteral("/speech.wav");
    const QString noise = folder + QStringLiteral("/noise.wav");
    const QString mixed = folder + QStringLiteral("/mixed.raw");
    run(QStringLiteral("sox"), parts + QStringList{speech});
    // -R makes the noise the same on each run; synth takes its length from the speech file.
    run(QStringLiteral("sox"), {"-R", speech, noise, "synth", "whitenoise", "vol", "0.003"});
    // The explicit volumes of 1 keep sox from scaling down each input of a mix.
    run(QStringLiteral("sox"),
        {"-m", "-v", "1", speech, "-v", "1", noise, "-t", "raw", "-e", "signed-integer", "-b", "16", mixed});
    QFile file(mixed);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.size() / 2, offset);
    audio.samples.resize(static_cast<std::size_t>(bytes.size() / 2));
    std::memcpy(audio.samples.data(), bytes.constData(), audio.samples.size() * 2);
    return audio;
}

} // namespace speechtest
