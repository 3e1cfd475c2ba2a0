#pragma once

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <memory>

namespace storage {

// Runs a pure text change over many texts on several threads and hands back, on the calling
// thread and in the order the texts came, each text it changed. Reading a whole library takes
// one thread; changing its texts need not. `change` must be safe to call from several threads at
// once and must not throw.
class ParallelTexts {
public:
    using Change = std::function<QString(const QString&)>;
    using Changed = std::function<void(qint64 key, const QString& text)>;

    ParallelTexts(Change change, Changed changed);
    // Waits for the work in flight; what it changed is not handed back.
    ~ParallelTexts();
    ParallelTexts(const ParallelTexts&) = delete;
    ParallelTexts& operator=(const ParallelTexts&) = delete;

    void add(qint64 key, QString text);
    // Hands back everything still in flight.
    void finish();

private:
    struct Batch;
    void send();
    void handBack(Batch& batch);

    Change change_;
    Changed changed_;
    std::unique_ptr<Batch> filling_;
    std::deque<std::unique_ptr<Batch>> inFlight_;
    qsizetype limit_;
};

} // namespace storage
