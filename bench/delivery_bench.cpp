// 10 000 waiting deliveries sent to a receiver on loopback: total time, bytes written (the
// process's write() volume, mostly "delivery.json") and the longest stall of the main thread.
#include "Delivery/DeliveryCenter.h"
#include "Platform/SecretBackend.h"
#include "Storage/Keychain/Keychain.h"
#include "Support/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {

// Saves a queue of waiting deliveries to a file, gives its path to a delivery center and runs the
// event loop until all of them are finished or ten minutes have passed. Secrets live in a hash in
// memory, and the HTTP receiver is part of the same process, so its work on the main thread also
// counts towards the measured stalls. The order of the setup matters: the receiver listens before
// its port goes into the target's URL, and the queue is saved before the center is created.
class MemorySecrets : public platform::SecretBackend {
public:
    // Keyed by the account alone; the rest of a query is ignored, which is enough for the one
    // store used here.
    QHash<QString, QByteArray> items;
    // With a null data pointer this only tells whether the item exists.
    std::int32_t copyMatching(const platform::SecretQuery& query, QByteArray* data) override {
        const auto found = items.constFind(query.account);
        if (found == items.cend()) return platform::SecretStatus::itemNotFound;
        if (data) *data = *found;
        return platform::SecretStatus::success;
    }
    // Inserts the item if it is missing, so update and add do the same and neither reports a
    // missing or a duplicate item.
    std::int32_t update(const platform::SecretQuery& query, const QByteArray& data) override {
        items.insert(query.account, data);
        return platform::SecretStatus::success;
    }
    std::int32_t add(const platform::SecretQuery& query, const QByteArray& data) override {
        items.insert(query.account, data);
        return platform::SecretStatus::success;
    }
    std::int32_t remove(const platform::SecretQuery& query) override {
        return items.remove(query.account) ? platform::SecretStatus::success : platform::SecretStatus::itemNotFound;
    }
};

// Answers every request on a kept-alive connection with 204 once its body is in.
class Receiver : public QTcpServer {
public:
    // Counts requests, not deliveries: one that is sent twice counts twice.
    int answered = 0;
    Receiver() {
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket* socket = nextPendingConnection()) {
                // Shared by the two handlers of this connection and freed when it disconnects.
                auto* buffer = new QByteArray;
                connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // One readyRead can bring part of a request or several at once. The loop
                    // answers each complete one and leaves the rest in the buffer for the next
                    // signal.
                    for (;;) {
                        const qsizetype end = buffer->indexOf("\r\n\r\n");
                        if (end < 0) return;
                        qsizetype length = 0;
                        // Without the header the length stays 0. The name is matched in any case,
                        // 15 is its length with the colon, and trimming drops the carriage return
                        // that splitting at the newline leaves.
                        for (const QByteArray& line : buffer->left(end).split('\n'))
                            if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                        // The 4 is the blank line's separator: a header of 120 bytes with a body
                        // of 50 is complete at 174.
                        if (buffer->size() < end + 4 + length) return;
                        buffer->remove(0, end + 4 + length);
                        socket->write("HTTP/1.1 204 No Content\r\nContent-Length: 0\r\n\r\n");
                        ++answered;
                    }
                });
            }
        });
    }
};

// Reads the running total the kernel keeps for this process, so only the difference of two
// readings means anything. Gives -1 where the file or the line is missing.
qint64 writtenBytes() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:")) return line.mid(6).trimmed().toLongLong();
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Text that is no number gives 0: the queue is then empty and the first poll ends the run.
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("delivery.json"));
    Receiver receiver;
    // No port is given, so the system picks a free one; serverPort() tells which.
    receiver.listen(QHostAddress::LocalHost);

    auto secrets = std::make_shared<MemorySecrets>();
    const storage::KeychainStore keychain(QStringLiteral("veskara.bench"), std::make_shared<storage::Keychain>(secrets));
    delivery::DeliveryTarget target;
    target.id = QUuid::createUuid();
    target.kind = delivery::DeliveryTarget::Kind::webhook;
    target.name = QStringLiteral("Empfänger");
    target.host = QStringLiteral("127.0.0.1");
    target.createdAt = QDateTime::currentDateTimeUtc();
    // The URL and the signing secret go into the keychain under the target's account names; the
    // target itself is given only the host.
    keychain.setValue(QStringLiteral("http://127.0.0.1:%1/hook").arg(receiver.serverPort()), target.urlAccount());
    keychain.setValue(QStringLiteral("whsec_benchbenchbenchbenchbenchbenchbenchbenchbe"), target.secretAccount());

    QList<delivery::Delivery> waiting;
    QHash<QUuid, QString> titles;
    for (int i = 0; i < count; ++i) {
        delivery::Delivery d;
        d.id = QUuid::createUuid();
        d.targetId = target.id;
        d.targetName = target.name;
        d.meetingId = QUuid::createUuid();
        d.createdAt = QDateTime::currentDateTimeUtc();
        titles.insert(*d.meetingId, QStringLiteral("Planung %1").arg(i));
        waiting.append(d);
    }
    delivery::DeliveryFile({target}, waiting).save(path);

    auto transport = std::make_shared<delivery::NetworkDeliveryTransport>(support::Clock::system());
    // The callback builds the payload from the meeting's id when the center asks for it. It looks
    // the title up in a local hash by reference, so that hash has to outlive the center, as the
    // order of declaration ensures.
    delivery::DeliveryCenter center(
        path, keychain, transport, QStringLiteral("veskara bench"), delivery::DeliveryRequest::retryDelays, QUrl(),
        [&](const QUuid& meetingId, const delivery::DeliveryTarget&, const QUuid& deliveryId)
            -> std::optional<delivery::DeliveryCenter::SourceAnswer> {
            delivery::MeetingPayload::Meeting m;
            m.id = meetingId;
            m.title = titles.value(meetingId);
            m.startedAt = QDateTime::currentDateTimeUtc();
            m.summaryMarkdown = QStringLiteral("Kurz und gut.");
            return delivery::DeliveryCenter::SourceAnswer{
                delivery::MeetingPayload(delivery::MeetingPayload::Event::meetingSummarized, deliveryId,
                                         QDateTime::currentDateTimeUtc(), "bench", m),
                std::nullopt};
        });

    // The longest gap between two ticks of a 1 ms timer is the longest stall of the main thread.
    QElapsedTimer tick;
    tick.start();
    qint64 longest = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // A gap includes the timer's own interval, so even an idle loop shows about 1 ms.
        longest = std::max(longest, tick.restart());
    });
    probe.start();

    // Read after the queue was saved, so that first write of the file is not counted.
    const qint64 before = writtenBytes();
    QElapsedTimer total;
    total.start();
    QTimer poll;
    poll.setInterval(20);
    // Looks every 20 ms, so the total can be that much too long. An empty list counts as done.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const bool done = std::none_of(center.deliveries().cbegin(), center.deliveries().cend(),
                                       [](const delivery::Delivery& d) { return !d.finished(); });
        if (done || total.elapsed() > 600000) app.quit();
    });
    poll.start();
    app.exec();
    const qint64 elapsed = total.elapsed();
    qsizetype sent = 0;
    // Counted by status, apart from finished(), which only ends the wait.
    for (const delivery::Delivery& d : center.deliveries()) sent += d.status == delivery::Delivery::Status::sent;
    std::printf("%d deliveries: %.1f s, %d answered, %lld bytes written, longest main-thread stall %lld ms, "
                "file %lld bytes\n",
                count, elapsed / 1000.0, receiver.answered, static_cast<long long>(writtenBytes() - before),
                static_cast<long long>(longest), static_cast<long long>(QFile(path).size()));
    // Repeated requests can push the count above the number of deliveries, hence not a test for
    // equality.
    return receiver.answered >= count ? 0 : 1;
}
