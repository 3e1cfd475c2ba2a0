#pragma once

#include "TestSupport.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <cstdio>

namespace testsupport {

// A bound on wall-clock time that catches a fault (work that never stops, a file read whole where
// pieces were due): sanitizer builds run several times slower and a machine busy with other work
// stretches any run, so the bound has room for both. A figure to watch belongs in a benchmark.
inline constexpr qint64 wallClockBound(qint64 ms) { return ms * sanitizerScale * 3; }

// Whether every variable CTest was told to give this program (VESKARA_TEST_ENVIRONMENT names them)
// reached it; names those that did not on stderr. True when the program is run by hand. The first
// thing a test program's main asks, before it sets any variable itself.
inline bool declaredEnvironmentArrived() {
    QStringList missing;
    for (const QString& name : qEnvironmentVariable("VESKARA_TEST_ENVIRONMENT").split(u',', Qt::SkipEmptyParts))
        if (!qEnvironmentVariableIsSet(name.toLocal8Bit().constData())) missing << name;
    if (missing.isEmpty()) return true;
    std::fprintf(stderr, "declared for this test but not in its environment: %s\n", qPrintable(missing.join(u", ")));
    return false;
}

} // namespace testsupport
