#pragma once

#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class QJSEngine;
class QQmlEngine;

namespace keltoui {

// The brand's typewriter faces (Courier Prime, regular and bold) and the two fonts views use.
class Fonts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString typewriterFamily READ typewriterFamily CONSTANT)
public:
    using QObject::QObject;

    // The face files, bold first, looked up in this order; each is skipped silently when missing
    // or refused.
    static const QStringList fileNames;
    // The family both faces are registered under: a name of our own, so that no other installed
    // Courier Prime file (the italics carry the same names as the upright faces) can stand in.
    static QString typewriterFamily();

    // Registers both faces from the module's resources for this process, renamed to
    // `typewriterFamily()` with their own style and weight. Main thread, once, at start-up,
    // before the first view is built; needs a QGuiApplication.
    static void registerFonts();
    // Offers "<folder>/<name>" for each of `fileNames` that exists to `add`, in order; returns the
    // files offered. `add`'s answer is ignored: a refused face is no error.
    static QStringList registerFrom(const QString& folder, const std::function<bool(const QString&)>& add);

    // The bold typewriter face at `size` points.
    Q_INVOKABLE static QFont wordmark(qreal size);
    // The regular typewriter face at `size` points.
    Q_INVOKABLE static QFont typewriter(qreal size);
};

} // namespace keltoui
