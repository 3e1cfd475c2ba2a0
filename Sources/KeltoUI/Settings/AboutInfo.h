#pragma once

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// What the About pane shows of the running program. Views use the QML singleton `AboutInfo`.
class AboutInfo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
public:
    using QObject::QObject;

    // The application object's dynamic property holding the build ("87"); the short version is
    // QCoreApplication::applicationVersion(). The program sets both before the first view.
    static constexpr const char* buildProperty = "buildVersion";

    // "<short version> (<build>)", each "–" when missing or not a text: "1.4.2 (87)", "– (–)".
    static QString versionText(const QVariant& shortVersion, const QVariant& build);
    // Read anew on every call.
    static QString version();
};

} // namespace keltoui
