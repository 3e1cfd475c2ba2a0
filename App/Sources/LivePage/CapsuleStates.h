#pragma once

#include "RecorderFollower.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace livepage {

// The floating capsule: which face it shows and what its recording row holds.
class OverlayCapsuleState : public RecorderFollower {
    Q_OBJECT
    QML_ELEMENT
    // "recording", "question" or "resume"
    Q_PROPERTY(QString face READ face NOTIFY changed)
    Q_PROPERTY(bool showsElapsed READ isRecording NOTIFY changed)
    Q_PROPERTY(QString elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QString badgeLabel READ badgeLabel NOTIFY changed)
    Q_PROPERTY(QString badgeHelp READ badgeHelp CONSTANT)
    // "", "switched", "previousAvailable" or "noSound"
    Q_PROPERTY(QString noteKind READ noteKind NOTIFY changed)
    Q_PROPERTY(QString noteTitle READ noteTitle NOTIFY changed)
    Q_PROPERTY(QString noteHelp READ noteHelp NOTIFY changed)
    Q_PROPERTY(QString offer READ offer NOTIFY changed)
    // A short red word while audio is not saved or a source is gone, with the full notice.
    Q_PROPERTY(QString alert READ alert NOTIFY changed)
    Q_PROPERTY(QString alertHelp READ alertHelp NOTIFY changed)
    // The resume face's notice while the stopped meeting's end is not stored yet.
    Q_PROPERTY(QString unsavedEnd READ unsavedEnd NOTIFY changed)
public:
    using RecorderFollower::RecorderFollower;
    QString face() const;
    QString badge() const;
    QString badgeLabel() const;
    QString badgeHelp() const;
    QString noteKind() const;
    QString noteTitle() const;
    QString noteHelp() const;
    QString offer() const;
    QString alert() const;
    QString alertHelp() const;
    QString unsavedEnd() const;

    Q_INVOKABLE void stop();
    Q_INVOKABLE void resume();
    Q_INVOKABLE void toggleLanguage();
    Q_INVOKABLE void acceptSwitch();
    Q_INVOKABLE void declineSwitch();
    // The previous microphone's button: back to it when a session runs; the note goes either way.
    Q_INVOKABLE void switchBack();
    // Brings the live page of the main window to the front.
    Q_INVOKABLE void showNote();
    Q_INVOKABLE static QString switchQuestion(const QString& app);
};

// The start/stop capsule at the foot of the live page.
class RecordingCapsuleState : public RecorderFollower {
    Q_OBJECT
    QML_ELEMENT
    // "idle", "starting", "recording" or "finishing"
    Q_PROPERTY(QString phase READ phase NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled NOTIFY changed)
    Q_PROPERTY(QString tip READ tip NOTIFY changed)
    Q_PROPERTY(QString elapsed READ elapsed NOTIFY elapsedChanged)
    Q_PROPERTY(double level READ level NOTIFY levelChanged)
    Q_PROPERTY(QString badge READ badge NOTIFY changed)
    Q_PROPERTY(QString badgeLabel READ badgeLabel NOTIFY changed)
    Q_PROPERTY(QString badgeHelp READ badgeHelp CONSTANT)
public:
    using RecorderFollower::RecorderFollower;
    QString badgeHelp() const;
    QString phase() const;
    QString label() const;
    bool enabled() const;
    QString tip() const;
    QString badge() const;
    QString badgeLabel() const;

    // Records the detected meeting through the watcher while not recording, else toggles.
    Q_INVOKABLE void click();
    Q_INVOKABLE void toggleLanguage();
};

} // namespace livepage
