#pragma once

#include "KeltoUI/Shell/ConsentAnnouncement.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace keltoui {

// What the consent views bind: the switches, the two texts and the notice, over the application's
// user defaults (or a file of the tests').
class ConsentTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool cardEnabled READ cardEnabled WRITE setCardEnabled NOTIFY changed)
    Q_PROPERTY(bool autoCopy READ autoCopy WRITE setAutoCopy NOTIFY changed)
    Q_PROPERTY(QString notice READ notice CONSTANT)
    Q_PROPERTY(QString announcement READ announcement NOTIFY changed)
public:
    explicit ConsentTexts(QObject* parent = nullptr);
    ~ConsentTexts() override;

    bool cardEnabled() const;
    void setCardEnabled(bool on);
    bool autoCopy() const;
    void setAutoCopy(bool on);
    QString notice() const { return RecordingConsent::notice(); }
    QString announcement() const;

    // "de" or "en".
    Q_INVOKABLE QString text(const QString& language) const;
    Q_INVOKABLE QString defaultText(const QString& language) const;
    Q_INVOKABLE void setText(const QString& language, const QString& text);
    Q_INVOKABLE void copyAnnouncement() const;

    // Tests point it at a file of their own.
    static void useFile(const QString& path);

signals:
    void changed();

private:
    std::unique_ptr<QSettings> open() const;
};

} // namespace keltoui
