#pragma once

#include "App/Sources/MainWindow/LibraryModel.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace app {

class VoiceRecognition;

// The voice block of a person's page. Three variants: the user's own voice ("own"), recognition
// switched off ("off"), another person ("person"). For a person it reads up to five samples when
// the contact is set, prepares the newest one whose audio is on disk, plays and stops it, stores
// a profile after consent and deletes it; playback stops when the block goes.
class VoiceSectionState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* library READ library WRITE setLibrary NOTIFY changed)
    Q_PROPERTY(QObject* voices READ voices WRITE setVoices NOTIFY changed)
    Q_PROPERTY(QString contactId READ contactId WRITE setContactId NOTIFY changed)
    Q_PROPERTY(bool isSelf READ isSelf WRITE setIsSelf NOTIFY changed)
    Q_PROPERTY(QString personName MEMBER personName_ NOTIFY changed)
    Q_PROPERTY(QString variant READ variant NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool labelOn READ labelOn NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(bool ownStored READ ownStored NOTIFY changed)
    Q_PROPERTY(bool canPlay READ canPlay NOTIFY changed)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY changed)
    Q_PROPERTY(QString playHelp READ playHelp NOTIFY changed)
    // "delete", "learn" or empty.
    Q_PROPERTY(QString profileAction READ profileAction NOTIFY changed)
    Q_PROPERTY(QString consentTitle READ consentTitle NOTIFY changed)

public:
    explicit VoiceSectionState(QObject* parent = nullptr);
    ~VoiceSectionState() override;

    QObject* library() const { return library_; }
    void setLibrary(QObject* library);
    QObject* voices() const;
    void setVoices(QObject* voices);
    QString contactId() const { return contactId_.isNull() ? QString() : contactId_.toString(QUuid::WithoutBraces); }
    void setContactId(const QString& id);
    bool isSelf() const { return isSelf_; }
    void setIsSelf(bool isSelf);

    QString variant() const;
    QString title() const;
    QString label() const;
    bool labelOn() const;
    QString problem() const;
    bool ownStored() const;
    bool canPlay() const { return offered().has_value(); }
    bool isPlaying() const;
    QString playHelp() const;
    QString profileAction() const;
    QString consentTitle() const;
    // The first sample whose system-track audio is on disk.
    std::optional<storage::AppDatabase::VoiceSample> offered() const;
    const QList<storage::AppDatabase::VoiceSample>& samples() const { return samples_; }

    Q_INVOKABLE void togglePlay();
    // Builds the consent question with the sample offered now; `confirmLearn` uses that one.
    Q_INVOKABLE void askConsent();
    Q_INVOKABLE void confirmLearn();
    Q_INVOKABLE void deleteProfile();
    Q_INVOKABLE void deleteOwnVoice();
    Q_INVOKABLE void learnOwnVoice();
    // Writes the settings area and opens the settings window there.
    Q_INVOKABLE void openSettings();

signals:
    void changed();

private:
    void follow();
    void load();
    VoiceRecognition* recognition() const;
    std::optional<storage::VoiceProfile> profile() const;

    QPointer<LibraryModel> library_;
    QPointer<VoiceRecognition> voices_;
    bool voicesGiven_ = false;
    QUuid contactId_;
    bool isSelf_ = false;
    QString personName_;
    QList<storage::AppDatabase::VoiceSample> samples_;
    std::optional<storage::AppDatabase::VoiceSample> consentSample_;
    QList<QMetaObject::Connection> connections_;
};

} // namespace app
