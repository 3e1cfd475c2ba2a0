// The live reader over a long stretch of one speaker that the service never closes: 20 000
// answers, each one final word and one word still in the works, as Soniox sends them. The cost of
// answers 15 001-20 000 against that of the first 5 000 shows whether an answer's cost grows with
// what is still open. Plain program: prints its figures.
#include "LiveTranscription/SonioxParser.h"

#include <QString>
#include <chrono>
#include <cstdio>

using namespace livetranscription;

int main() {
    constexpr int answers = 20000;
    constexpr int quarter = answers / 4;
    std::vector<QString> messages;
    messages.reserve(answers);
    for (int i = 0; i < answers; ++i) {
        const qint64 at = qint64(i) * 120;
        messages.push_back(
            QStringLiteral(R"({"tokens":[{"text":" wort%1","start_ms":%2,"end_ms":%3,"is_final":true,)"
                           R"("speaker":"1","language":"de"},{"text":" vor","start_ms":%3,"end_ms":%4,)"
                           R"("is_final":false,"speaker":"1","language":"de"}],"final_audio_proc_ms":%3})")
                .arg(i % 100)
                .arg(at)
                .arg(at + 100)
                .arg(at + 120));
    }
    SonioxParser parser;
    std::size_t events = 0;
    double firstMs = 0;
    double lastMs = 0;
    for (int i = 0; i < answers; ++i) {
        const auto before = std::chrono::steady_clock::now();
        events += parser.parse(messages[std::size_t(i)]).size();
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - before).count();
        if (i < quarter) firstMs += took;
        if (i >= answers - quarter) lastMs += took;
    }
    events += parser.drain().size();
    std::printf("live_reader: %d answers, %zu events; answers 1-%d %.1f ms, %d-%d %.1f ms, ratio %.2f\n",
                answers, events, quarter, firstMs, answers - quarter + 1, answers, lastMs, lastMs / firstMs);
    std::printf("aim: ratio at most 1.2 (flat): %s\n", lastMs / firstMs <= 1.2 ? "met" : "missed");
    return 0;
}
