#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <mutex>

// Every log line of the process (as "<category> <text>") while it lives.
class LogCapture {
public:
    LogCapture() {
        instance() = this;
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                std::lock_guard lock(instance()->mutex_);
                instance()->lines_ << QString::fromUtf8(context.category) + u' ' + text;
            });
    }
    ~LogCapture() {
        qInstallMessageHandler(previous_);
        instance() = nullptr;
    }
    QStringList lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    QString all() { return lines().join(u'\n'); }

private:
    static LogCapture*& instance() {
        static LogCapture* current = nullptr;
        return current;
    }
    std::mutex mutex_;
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};
