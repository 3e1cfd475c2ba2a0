#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <memory>

namespace support {
class TimerHandle;
}

namespace app {

class RemoteMCP;

// The pairing row: the current one-time code with its expiry, looked at again every 30 seconds
// from when it is shown (a code runs out without any other change) and whenever the model changes.
class PairCodeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* remote READ remoteObject WRITE setRemoteObject NOTIFY changed)
    Q_PROPERTY(bool hasCode READ hasCode NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString expiry READ expiry NOTIFY changed)
    Q_PROPERTY(bool pairing READ pairing NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
public:
    static constexpr int intervalSeconds = 30;

    explicit PairCodeState(QObject* parent = nullptr);
    ~PairCodeState() override;

    void setRemote(RemoteMCP* remote);
    // Asks for a new code; the row does not wait for it.
    Q_INVOKABLE void newCode();

    bool hasCode() const { return !code_.isEmpty(); }
    QString code() const { return code_; }
    // "gilt bis 14:05, nur einmal"
    QString expiry() const { return expiry_; }
    bool pairing() const;
    QString problem() const;

signals:
    void changed();

private:
    QObject* remoteObject() const;
    void setRemoteObject(QObject* remote);
    void evaluate();
    void tick();

    QPointer<RemoteMCP> remote_;
    QString code_;
    QString expiry_;
    std::unique_ptr<support::TimerHandle> timer_;
    QMetaObject::Connection connection_;
};

} // namespace app
