#include "WindowDrawing.h"

#include <QGuiApplication>
#include <QWindow>
#include <utility>

namespace app {

WindowDrawing::WindowDrawing() {
    const std::pair<const char*, const char*> settings[] = {{"QT_XCB_NO_MITSHM", "1"}, {"QT_QPA_UPDATE_IDLE_TIME", "0"}};
    for (const auto& [name, value] : settings) {
        if (qEnvironmentVariableIsSet(name)) continue;
        qputenv(name, value);
        set_.append(name);
    }
}

void WindowDrawing::settle() {
    if (set_.contains("QT_QPA_UPDATE_IDLE_TIME") && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QWindow first;
        first.create();
        first.requestUpdate();
    }
    for (const QByteArray& name : std::exchange(set_, {}))
        qunsetenv(name.constData());
}

} // namespace app
