#pragma once

#include <QString>
#include <QStringList>

namespace support {

// A part of the program kept in a shared object of its own and opened on first use, so that the
// libraries only it needs are not loaded and relocated at every start. An installed program finds
// its modules in its private library folder beside the speech toolkit's; a program of the build
// tree finds the ones the build made. A module is opened once per process and never closed.
class ProgramModule {
public:
    struct Opened {
        void* entry = nullptr; // the module's entry point, or nothing
        QString problem;       // without entry: why, in German, naming the file
    };

    // The symbol `entry` of module `name` (its file is "lib<name>.so"). Any thread.
    static Opened open(const char* name, const char* entry);

    // The folders searched for a module, in this order: the installed one beside the running
    // program, then, for a program inside the build tree, the build's own.
    static QStringList folders();
};

} // namespace support
