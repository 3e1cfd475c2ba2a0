// A three-hour two-track meeting (about 5 000 finals per track, with echoes of the meeting audio
// on the microphone) folded into the live transcript as the GUI thread does: total time and the
// slowest single apply. Plain program: prints its figures.
#include "LiveTranscription/LiveTranscript.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

using namespace livetranscription;

int main() {
    std::mt19937 random(7);
    const QStringList vocabulary{"ja",    "nein",    "genau",  "morgen", "Termin", "Angebot", "Kunde",
                                 "Preis", "Woche",   "gut",    "Budget", "Über",   "Café",    "E-Mail",
                                 "Mio.",  "Projekt", "Zahlen", "Team",   "Kosten", "Plan",    "nächste"};
    auto sentence = [&](int words) {
        QStringList parts;
        for (int i = 0; i < words; ++i)
            parts.append(vocabulary.at(static_cast<int>(random() % vocabulary.size())));
        return parts.join(QLatin1Char(' '));
    };
    std::vector<TranscriptSegment> arrivals;
    const qint64 meetingMs = 3LL * 3600 * 1000;
    const int perTrack = 5000;
    const qint64 step = meetingMs / perTrack; // about 2.2 s per final
    for (int i = 0; i < perTrack; ++i) {
        const qint64 start = i * step;
        TranscriptSegment system{QUuid::createUuid(),
                                 TrackKind::system,
                                 start,
                                 start + step - 200,
                                 sentence(4 + static_cast<int>(random() % 12)),
                                 QStringLiteral("1"),
                                 QStringLiteral("de")};
        arrivals.push_back(system);
        TranscriptSegment mic{QUuid::createUuid(),
                              TrackKind::mic,
                              start + 300,
                              start + step,
                              sentence(3 + static_cast<int>(random() % 10)),
                              std::nullopt,
                              QStringLiteral("de")};
        if (i % 3 == 0) mic.text = system.text.toUpper(); // loudspeaker echo
        arrivals.push_back(mic);
    }
    // Finals of the two tracks arrive interleaved and a little out of order.
    std::vector<std::size_t> order(arrivals.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    for (std::size_t i = 0; i + 1 < order.size(); i += 2) {
        if (random() % 2) std::swap(order[i], order[i + 1]);
    }

    LiveTranscript transcript;
    double worstMs = 0;
    int worstAt = -1;
    const auto begin = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < order.size(); ++at) {
        const TranscriptSegment& segment = arrivals[order[at]];
        const auto before = std::chrono::steady_clock::now();
        transcript.apply(VolatileSegment{segment}, segment.track, 0);
        transcript.apply(FinalSegment{segment}, segment.track, 0);
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        if (took > worstMs) worstAt = static_cast<int>(at);
        worstMs = std::max(worstMs, took);
    }
    const double totalMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    std::printf("live_transcript: %zu finals, %lld echoes, total %.1f ms, worst apply %.3f ms (arrival %d)\n",
                transcript.finals().size(), static_cast<long long>(transcript.echoIDs().size()), totalMs,
                worstMs, worstAt);
    std::printf("aim: worst apply under 1 ms: %s\n", worstMs < 1.0 ? "met" : "missed");
    return 0;
}
