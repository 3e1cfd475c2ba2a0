#pragma once

#include "TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QUrl>

namespace batchtest {

// The file-transcription service's stand-in (batch_service.py) on 127.0.0.1, private to one test.
class BatchService {
public:
    bool start(QString* error);
    ~BatchService();

    QUrl root() const;      // http://127.0.0.1:<port>
    QString direct() const; // root + "/v1": the REST base of a direct client
    QUrl relay() const;     // root + "/v1/soniox": the relay base

    // {key, credential, file_ids, transcription_ids, job: {statuses, tokens, audio_duration_ms,
    // error_type, error_message}}
    void configure(const QJsonObject& config);
    // Answers for a method and route ("files", "transcriptions/tr-1"), used in turn before the
    // service's own; each {status, json | raw, hold}.
    void script(const QString& method, const QString& route, const QJsonArray& responses);
    void forgetDevices();
    int held();
    void release();
    QJsonArray log();
    // {files, jobs, deletions, devices}
    QJsonObject state();

private:
    QJsonObject control(const QString& path, const QJsonObject& body = {});
    QProcess process_;
    int port_ = 0;
    QNetworkAccessManager manager_;
};

} // namespace batchtest

#include <QJsonDocument>
#include <ostream>

// Readable JSON in GoogleTest failure messages.
inline void PrintTo(const QJsonValue& value, std::ostream* os) {
    *os << QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonArray& value, std::ostream* os) {
    *os << QJsonDocument(value).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const QJsonObject& value, std::ostream* os) {
    *os << QJsonDocument(value).toJson(QJsonDocument::Compact).toStdString();
}
