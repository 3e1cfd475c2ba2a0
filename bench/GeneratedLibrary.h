// The library that library_bench generates into the build folder, made on first use, so every
// benchmark runs from a fresh build folder.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <stdexcept>

namespace bench {

inline QString besideProgram(const QString& name) {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(program).absoluteDir().filePath(name);
}

// library_bench-<meetings>.sqlite beside this program; library_bench must be given as LIBRARY_BENCH.
inline QString generatedLibrary(int meetings) {
    const QString file = besideProgram(QStringLiteral("library_bench-%1.sqlite").arg(meetings));
    if (!QFileInfo::exists(file)) {
        QProcess generate;
        generate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        generate.start(QStringLiteral(LIBRARY_BENCH),
                       {QStringLiteral("--generate"), QStringLiteral("--meetings=%1").arg(meetings)});
        if (!generate.waitForFinished(-1) || generate.exitCode() != 0 || !QFileInfo::exists(file))
            throw std::runtime_error("library_bench did not generate the library");
    }
    return file;
}

} // namespace bench
