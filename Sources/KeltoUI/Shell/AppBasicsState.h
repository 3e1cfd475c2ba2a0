#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// What the basic section of the general settings shows and does: the presence (stored under
// "appPresence" and applied to the running application when picked), the interface language (the
// pick is stored at once and takes effect at the next start) and the restart offer while the picked
// language differs from the one this section was made with. Reads the application's settings.
class AppBasicsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString presence READ presence NOTIFY presenceChanged)
    Q_PROPERTY(QVariantList presenceChoices READ presenceChoices CONSTANT)
    Q_PROPERTY(QString language READ language NOTIFY languageChanged)
    Q_PROPERTY(QVariantList languageChoices READ languageChoices CONSTANT)
    Q_PROPERTY(QString launchLanguage READ launchLanguage CONSTANT)
    Q_PROPERTY(bool showsRestart READ showsRestart NOTIFY languageChanged)
    // "Nach einem Neustart von <brand> wechselt die Sprache."
    Q_PROPERTY(QString restartText READ restartText CONSTANT)
public:
    explicit AppBasicsState(QObject* parent = nullptr);

    QString presence() const;
    static QVariantList presenceChoices();
    QString language() const { return language_; }
    static QVariantList languageChoices();
    QString launchLanguage() const { return launchLanguage_; }
    bool showsRestart() const { return language_ != launchLanguage_; }
    static QString restartText();

    // The user's picks; each is stored at once.
    Q_INVOKABLE void choosePresence(const QString& raw);
    Q_INVOKABLE void chooseLanguage(const QString& raw);
    // Starts the application anew in the picked language.
    Q_INVOKABLE void relaunch();

signals:
    void presenceChanged();
    void languageChanged();

private:
    QString language_;
    QString launchLanguage_;
};

} // namespace keltoui
