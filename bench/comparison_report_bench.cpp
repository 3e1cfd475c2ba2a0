// Transcript metrics of a three-hour meeting: a reference and a hypothesis of about 30 000 words
// each in 3 000 labelled lines, with terms and names, scored by `report`. Prints the time and the
// growth of the peak resident memory, also for a quarter and half of the meeting, so the scaling
// shows (time quadratic in the words through the word error rate, memory linear).
// Plain program: prints its figures.
#include "Comparison/TranscriptMetrics.h"

#include <QStringList>
#include <chrono>
#include <cstdio>
#include <random>
#include <sys/resource.h>

using namespace comparison::TranscriptMetrics;

namespace {

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Pair {
    std::vector<Line> reference;
    std::vector<Line> hypothesis;
};

Pair meeting(int lines, std::mt19937& random) {
    const QStringList vocabulary{"ja",      "nein",    "genau",  "morgen",  "Termin", "Angebot", "Kunde",
                                 "Preis",   "Woche",   "gut",    "Budget",  "Über",   "Café",    "E-Mail",
                                 "Projekt", "Zahlen",  "Team",   "Kosten",  "Plan",   "nächste", "Müller",
                                 "Schäfer", "Vertrag", "Straße", "Quartal", "the",    "meeting", "review"};
    const QStringList people{"Anna", "Bernd", "Carla", "Dieter", "Eva"};
    Pair pair;
    qint64 at = 0;
    for (int i = 0; i < lines; ++i) {
        const int count = 6 + int(random() % 9); // about ten words a line
        QStringList said;
        QStringList heard;
        for (int w = 0; w < count; ++w) {
            const QString word = vocabulary.at(int(random() % vocabulary.size()));
            said.append(word);
            const unsigned edit = random() % 20;
            if (edit == 0) continue;                                                      // dropped
            heard.append(edit == 1 ? vocabulary.at(int(random() % vocabulary.size())) : word); // misheard
            if (edit == 2) heard.append(QStringLiteral("äh"));                            // added
        }
        const qint64 length = 1500 + qint64(random() % 3000);
        const QString person = people.at(int(random() % people.size()));
        pair.reference.push_back({person, at, at + length, said.join(QLatin1Char(' ')) + QLatin1Char('.')});
        pair.hypothesis.push_back({QStringLiteral("S%1").arg(people.indexOf(person) % 4), at + 120,
                                   at + length - 80, heard.join(QLatin1Char(' '))});
        at += length + 100;
    }
    return pair;
}

} // namespace

int main() {
    std::mt19937 random(39);
    const QStringList terms{"Budget", "Quartal", "Angebot", "E-Mail", "Vertrag", "meeting review", "Kosten Plan"};
    const QStringList names{"Müller", "Schäfer", "Anna", "Bernd", "Café"};
    for (const int lines : {750, 1500, 3000}) {
        const Pair pair = meeting(lines, random);
        const long before = peakKiB();
        const auto start = std::chrono::steady_clock::now();
        const Report result = report(pair.hypothesis, pair.reference, terms, names);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%5d lines, %6lld hypothesis words: report %.2f s, peak memory +%ld KiB "
                    "(deviation %.3f, purity %.3f, English %.3f)\n",
                    lines, static_cast<long long>(result.words), seconds, peakKiB() - before,
                    result.deviation.value_or(-1), result.speakerPurity.value_or(-1), result.englishShare);
    }
    return 0;
}
