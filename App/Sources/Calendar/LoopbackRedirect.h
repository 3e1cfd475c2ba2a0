#pragma once

#include <QObject>
#include <QTcpServer>
#include <QUrl>
#include <functional>
#include <memory>

namespace app {

// The loopback end of a browser sign-in: listens on 127.0.0.1 (and ::1 on the same port where
// that is free) on a port of the system's choice, takes exactly one callback, a GET of "/" with a
// query that `accepts` (the sign-in's own state), answers the browser with a short German page and
// reports the callback's full URL. A callback it does not accept gets 400 and other requests 404;
// neither counts, so no other local program can end the sign-in. Main thread.
class LoopbackRedirect : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void(const QUrl& callback)>;
    using Accept = std::function<bool(const QUrl& callback)>;

    // The longest request head taken in; a longer one is dropped.
    static constexpr qsizetype maxHeadBytes = 16 * 1024;

    explicit LoopbackRedirect(Callback callback, Accept accepts = {}, QObject* parent = nullptr);
    ~LoopbackRedirect() override;

    bool listen();
    // "http://localhost:<port>/" once listening.
    QUrl uri() const;

private:
    void accept(QTcpServer* server);
    void read(class QTcpSocket* socket);

    Callback callback_;
    Accept accepts_;
    QTcpServer ipv4_;
    QTcpServer ipv6_;
    bool called_ = false;
};

} // namespace app
