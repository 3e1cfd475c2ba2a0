#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <functional>

class QQmlEngine;

namespace testsupport {

// What a Qt Quick Test program of the application's views does before its first test: settings in
// a private folder, the kit started, and one library object made in that folder and handed to the
// tests as `library`. A program derives a default-constructible setup that names its library.
class QuickSetup : public QObject {
    Q_OBJECT
public:
    using MakeLibrary = std::function<QObject*(const QString& folder)>;
    // `utc`: the process runs in UTC, for tests that compare clock times.
    explicit QuickSetup(MakeLibrary makeLibrary, bool utc = true);
    ~QuickSetup() override;

public slots:
    void applicationAvailable();
    void qmlEngineAvailable(QQmlEngine* engine);

private:
    QTemporaryDir home_;
    MakeLibrary makeLibrary_;
    bool utc_;
    QObject* library_ = nullptr;
};

} // namespace testsupport
