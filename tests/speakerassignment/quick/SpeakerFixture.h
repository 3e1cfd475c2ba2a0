#pragma once

#include "../FakePorts.h"
#include "../SpeakerLibrary.h"

#include <QObject>

// A real library file with the separated meeting #1 (see SpeakerLibrary.h), the speaker services
// over it with scripted voice recognition and separation, and what a QML test asks of the library.
class SpeakerFixture : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* voices READ voices CONSTANT)
    Q_PROPERTY(QStringList calls READ calls NOTIFY callsChanged)
public:
    explicit SpeakerFixture(const QString& folder) : folder_(folder) { reset(); }
    ~SpeakerFixture() override { speakerassignment::SpeakerServices::install({}); }

    QObject* voices() { return voices_.get(); }
    QStringList calls() const { return log_.calls; }

    // A fresh library and fresh stand-ins, so every test starts from the same meeting.
    Q_INVOKABLE void reset() {
        speakerassignment::SpeakerServices::install({});
        voices_ = std::make_unique<testsupport::FakeVoices>(log_);
        separation_ = std::make_unique<testsupport::FakeSeparation>(log_);
        log_.calls.clear();
        database_ =
            storage::AppDatabase::open(folder_ + QStringLiteral("/library-%1.sqlite").arg(++generation_));
        database_->writer().write([](sql::Connection& c) { fixtures::script(c, separatedMeeting); });
        speakerassignment::SpeakerServices services;
        services.database = database_;
        services.speakersChanged = [this](const QUuid& id) {
            add(QStringLiteral("speakersChanged ") + testsupport::FakeVoices::short_(id));
        };
        services.scheduleMirror = [this](const QUuid& id, std::chrono::milliseconds after) {
            add(QStringLiteral("mirror %1 %2ms").arg(testsupport::FakeVoices::short_(id)).arg(after.count()));
        };
        services.voices = voices_.get();
        services.separation = separation_.get();
        services.systemTrackExists = [](const QUuid&) { return true; };
        speakerassignment::SpeakerServices::install(services);
    }
    Q_INVOKABLE QString id(int n) const { return fixtures::id(n).toString(QUuid::WithoutBraces); }
    // The name of the person speaker #n is linked to, or "".
    Q_INVOKABLE QString personOf(int speaker) const {
        for (const auto& s : database_->speakers(fixtures::id(1)))
            if (s.speaker.id == fixtures::id(speaker)) return s.contact ? s.contact->name : QString();
        return {};
    }
    Q_INVOKABLE int count(const QString& query) const {
        return int(database_->writer().read([&](sql::Connection& c) { return fixtures::count(c, query); }));
    }
    Q_INVOKABLE void script(const QString& text) {
        database_->writer().write([&](sql::Connection& c) { fixtures::script(c, text); });
    }

signals:
    void callsChanged();

private:
    void add(const QString& call) {
        log_.add(call);
        emit callsChanged();
    }

    QString folder_;
    int generation_ = 0;
    testsupport::CallLog log_;
    std::unique_ptr<testsupport::FakeVoices> voices_;
    std::unique_ptr<testsupport::FakeSeparation> separation_;
    std::shared_ptr<storage::AppDatabase> database_;
};
