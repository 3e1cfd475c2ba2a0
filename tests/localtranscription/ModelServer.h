#pragma once

// A small HTTP server of the tests' own on 127.0.0.1 that serves the model files.

#include "LocalTranscription/LocalModelFiles.h"

#include <QCryptographicHash>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <gtest/gtest.h>

namespace scripted {

// Serves fixed files; honours "Range: bytes=N-" unless told not to; can cut a response short once.
// Made hostile, it answers a file with a fixed response, refuses every range, answers a range other
// than the one asked for, or sends a body a byte at a time when the test says so.
class FileServer : public QObject {
public:
    FileServer() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
    }
    // Offline from here on: a connection to the port is refused.
    void close() { server_.close(); }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path));
    }

    QHash<QString, QByteArray> files;
    QHash<QString, qint64> dropAfter;  // once: close after this many body bytes
    QHash<QString, qint64> stallAfter; // once: send this many body bytes, then nothing more
    bool ranges = true;
    QStringList requests;       // "path range"
    bool holdResponses = false; // answer nothing (a stalled download)
    QHash<QString, QByteArray> answers; // every time: this whole response instead of the file
    bool refuseRanges = false;          // a range request gets "416 Range Not Satisfiable"
    qint64 rangeShift = 0;              // a 206 sends the file from this many bytes off the range asked
    QSet<QString> trickled;             // headers at once, then one body byte per trickle()

    // One more body byte to every trickled response; false when none is waiting.
    bool trickle() {
        bool sent = false;
        for (auto& [socket, rest] : trickling_) {
            if (!socket || rest.isEmpty()) continue;
            socket->write(rest.left(1));
            socket->flush();
            rest.remove(0, 1);
            sent = true;
        }
        return sent;
    }

private:
    void serve(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n")) return;
        const QList<QByteArray> lines = buffer.split('\n');
        const QString path = QString::fromLatin1(lines[0].split(' ').value(1)).mid(1);
        QByteArray range;
        for (const QByteArray& line : lines)
            if (line.toLower().startsWith("range:")) range = line.mid(6).trimmed();
        buffers_.remove(socket);
        requests << (path + QLatin1Char(' ') + QString::fromLatin1(range)).trimmed();
        if (holdResponses) return;
        if (answers.contains(path)) {
            socket->write(answers.value(path));
            socket->disconnectFromHost();
            return;
        }
        if (refuseRanges && !range.isEmpty()) {
            socket->write(
                "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        if (!files.contains(path)) {
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        const QByteArray& body = files[path];
        qint64 from = 0;
        QByteArray head;
        if (ranges && range.startsWith("bytes=")) {
            from = range.mid(6, range.indexOf('-') - 6).toLongLong() + rangeShift;
            head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + QByteArray::number(from) + '-' +
                   QByteArray::number(body.size() - 1) + '/' + QByteArray::number(body.size()) + "\r\n";
        } else {
            head = "HTTP/1.1 200 OK\r\n";
        }
        const QByteArray part = body.mid(from);
        head += "Content-Length: " + QByteArray::number(part.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(head);
        if (trickled.contains(path)) {
            socket->flush();
            trickling_.append({socket, part});
            return;
        }
        if (stallAfter.contains(path)) {
            socket->write(part.left(stallAfter.take(path)));
            socket->flush();
            return;
        }
        if (dropAfter.contains(path)) {
            socket->write(part.left(dropAfter.take(path)));
            socket->flush();
            socket->abort();
            return;
        }
        socket->write(part);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> buffers_;
    QList<std::pair<QPointer<QTcpSocket>, QByteArray>> trickling_;
};

// Points every file of the table at the server, which serves made-up content of about `bytes`
// bytes per file, with the sizes and checksums of that content; the table is put in use.
inline void serveModels(FileServer& server, localtranscription::ModelCatalogue catalogue, int bytes) {
    for (QList<localtranscription::ModelFile>* list : {&catalogue.live, &catalogue.final})
        for (localtranscription::ModelFile& f : *list) {
            QByteArray content;
            for (int i = 0; content.size() < bytes; ++i)
                content += f.path.toUtf8() + QByteArray::number(i);
            server.files.insert(f.path, content);
            f.url = server.url(f.path);
            f.size = content.size();
            f.sha256 = QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
        }
    localtranscription::LocalModelFiles::useCatalogue(catalogue);
}

} // namespace scripted
