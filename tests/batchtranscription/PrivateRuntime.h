#pragma once

#include "TestSupport.h"

#include <QDir>
#include <QFile>

namespace batchtest {

// Points XDG_RUNTIME_DIR at a folder of the test while it lives, so the private temporary folder
// is "<that folder>/veskara".
class PrivateRuntime {
public:
    PrivateRuntime()
        : saved_(qgetenv("XDG_RUNTIME_DIR")), had_(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    }
    ~PrivateRuntime() {
        if (had_)
            qputenv("XDG_RUNTIME_DIR", saved_);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }
    QString temporaryFolder() const { return dir_.file(QStringLiteral("veskara")); }
    // The files in the private temporary folder now.
    QStringList temporaryFiles() const {
        return QDir(temporaryFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

private:
    testsupport::TempDir dir_;
    QByteArray saved_;
    bool had_;
};

} // namespace batchtest
