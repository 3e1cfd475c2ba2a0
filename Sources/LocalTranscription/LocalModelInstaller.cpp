/*
 * Downloads the files of a speech model, checks them against their pinned sizes and checksums, and
 * keeps one install state per model. The installer creates one ModelDownload per running install
 * and holds it in tasks_ until finished() takes it out. The download goes through its files in
 * order: check what is there, fetch into a ".partial" file, checksum that, rename. It reports back
 * through progress(), downloaded() and finished(). After the last file the engine has to prepare
 * before the model can count as installed. Control returns through signals and future
 * continuations, so cancellation is looked at again after each wait.
 */
#include "LocalTranscription/LocalModelInstaller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <algorithm>

namespace localtranscription {

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("LocalModelInstaller", source);
}

bool admitted(const QUrl& url) {
    if (url.scheme() == QLatin1String("https")) return true;
    // Plain http only to this machine (the tests' server).
    return url.scheme() == QLatin1String("http") &&
           (url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("localhost"));
}

} // namespace

// One install: the model's files one after another. Checksums are computed on threads of their
// own, never on the installer's thread.
class ModelDownload : public QObject {
public:
    ModelDownload(LocalModelInstaller& installer, QNetworkAccessManager& network, support::Clock& clock,
                  LocalSpeechModel model)
        : QObject(&installer), installer_(installer), network_(network), clock_(clock), model_(model),
          files_(LocalModelFiles::catalogue().files(model)) {
        // Negative sizes count as zero here, so they cannot shrink the total; start() then refuses
        // such an entry.
        for (const ModelFile& f : files_)
            total_ += std::max<qint64>(f.size, 0);
    }

    void start() {
        try {
            LocalModelFiles::prepareDirectory();
        } catch (const support::Error& error) {
            return fail(error.description());
        }
        // The whole table is checked before the first request, so a bad entry further down fails
        // the install before anything is fetched. 64 is the length of a SHA-256 in hex (32 bytes,
        // two digits each).
        for (const ModelFile& f : files_)
            if (f.size <= 0 || f.sha256.size() != 64 || !admitted(f.url))
                return fail(text("Für diese Modelldatei ist keine geprüfte Quelle hinterlegt."));
        next();
    }

    // What happens depends on the phase. With a request running, abort() leads to fileEnded(),
    // which ends the install. During a checksum only the flag is set, and the continuation ends
    // the install once the thread is done. Otherwise, as while the engine prepares, it ends right
    // here.
    void cancel() {
        // Must be set before abort(), because fileEnded() reads it to tell a cancellation from a
        // failure.
        cancelled_ = true;
        stall_.reset();
        deadline_.reset();
        if (reply_)
            reply_->abort();
        else if (!checking_)
            end(InstallState::missing());
    }

private:
    QString target(const ModelFile& f) const {
        return LocalModelFiles::directory() + QLatin1Char('/') + f.path;
    }

    // The next file: kept when it is there already with its checksum, else fetched.
    void next() {
        report();
        // An empty file list gets here at once and goes straight to the engine's preparation.
        if (index_ == files_.size()) {
            installer_.downloaded(model_);
            return;
        }
        checking_ = true;
        // The lambda takes a copy of the entry, as it runs on another thread; the continuation
        // runs on this object's thread again and may touch the members.
        onOwnThread<bool>([f = files_[index_]] { return LocalModelFiles::verify(f); })
            .then(this, [this](bool present) {
                checking_ = false;
                if (cancelled_) return end(InstallState::missing());
                if (!present) return fetch();
                // A file kept from before counts as done in full, so progress jumps over it.
                done_ += files_[index_].size;
                ++index_;
                next();
            });
    }

    void fetch() {
        const ModelFile& f = files_[index_];
        QDir().mkpath(QFileInfo(target(f)).path());
        partial_ = std::make_unique<QFile>(target(f) + QStringLiteral(".partial"));
        // ReadWrite keeps the existing content, unlike WriteOnly, which would truncate the part to
        // be resumed.
        if (!partial_->open(QIODevice::ReadWrite))
            return fail(text("Die Modelldatei kann nicht geschrieben werden."));
        partial_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The length of the part is the resume point: with 400 of 1000 bytes here, the request
        // asks for "bytes=400-".
        offset_ = partial_->size();
        if (offset_ >= f.size) {
            // Nothing left to fetch, or more than the file can have: start over.
            partial_->resize(0);
            offset_ = 0;
        }
        partial_->seek(offset_);
        QNetworkRequest request(f.url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        // Asks the server itself rather than a cache.
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        if (offset_ > 0) request.setRawHeader("Range", "bytes=" + QByteArray::number(offset_) + '-');
        reply_ = network_.get(request);
        // Reset for each file; until begin() accepts the new answer, nothing may be written to the
        // ".partial" file.
        started_ = false;
        connect(reply_, &QNetworkReply::readyRead, this, [this] { receive(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { fileEnded(); });
        watchForStall();
        // Unlike the stall timer, this one is not restarted by arriving data, so it also ends a
        // download that trickles on.
        deadline_ = clock_.schedule(LocalModelInstaller::fileDeadline, this, [this] {
            if (!reply_) return;
            failure_ = text("Der Download der Modelldatei dauerte über eine Stunde. Er wird beim nächsten "
                            "Versuch fortgesetzt.");
            reply_->abort();
        });
    }

    // No byte for a minute ends the attempt; what arrived stays in the ".partial" file.
    void watchForStall() {
        // Assigning the new handle destroys the previous one, so each call starts the wait afresh.
        // The message has to be set before abort(), since fileEnded() takes a non-empty failure_
        // as the reason.
        stall_ = clock_.schedule(LocalModelInstaller::stallTimeout, this, [this] {
            if (!reply_) return;
            failure_ = text("Der Download kam eine Minute lang nicht voran. Er wird beim nächsten Versuch "
                            "fortgesetzt.");
            reply_->abort();
        });
    }

    // Whether the answer brings the file from where the ".partial" file stands: a 206 for exactly
    // the range asked for, or a 200 with the whole file (the part already here is thrown away).
    bool begin(QNetworkReply* reply) {
        // Called for each block and once more at the end, but an answer is judged only once; a
        // second pass through the 200 branch would wipe the bytes already written.
        if (started_) return true;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // With offset_ at 0 no range was asked for, so a 206 is refused even if it would start at
        // the first byte.
        if (offset_ > 0 && status == 206 && rangeFits(reply->rawHeader("Content-Range"))) {
            started_ = true;
        } else if (status == 200) {
            partial_->resize(0);
            partial_->seek(0);
            offset_ = 0;
            started_ = true;
        } else {
            return false;
        }
        return true;
    }

    // "bytes <offset>-<size - 1>/<size>", the total also "*" (unknown to the server).
    bool rangeFits(const QByteArray& header) const {
        const qint64 size = files_[index_].size;
        const QByteArray head =
            "bytes " + QByteArray::number(offset_) + '-' + QByteArray::number(size - 1) + '/';
        if (!header.startsWith(head)) return false;
        const QByteArray total = header.mid(head.size());
        return total == QByteArray::number(size) || total == "*";
    }

    // Whether the error came after a connection to the server was made.
    static bool connected(QNetworkReply::NetworkError error) {
        // Codes not listed, such as RemoteHostClosedError, count as connected and are reported as
        // an interruption.
        switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TimeoutError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
            return false;
        default:
            return true;
        }
    }

    // Why an answer that brings no part of the file ends the attempt. A server that refuses the
    // range or answers another one cannot continue what is here: that part is dropped, so the next
    // attempt asks for the whole file.
    QString refusal(QNetworkReply* reply) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A 206 gets here only when begin() has turned it down. Other HTTP errors, such as 503,
        // leave the part in place for resuming.
        if (status == 416 || status == 206) {
            dropPartial_ = true;
            return text("Der Server konnte den Download nicht an der richtigen Stelle fortsetzen. Er "
                        "beginnt beim nächsten Versuch von vorn.");
        }
        if (status >= 400) return text("Der Download ist fehlgeschlagen (HTTP %1).").arg(status);
        if (status > 0) return text("Der Server hat keine Modelldatei geschickt (HTTP %1).").arg(status);
        if (!connected(reply->error())) {
            // Offline: nothing was interrupted, it never began (or, with a part here, never went on).
            if (done_ == 0 && offset_ == 0)
                return text("Keine Verbindung zum Server: der Download konnte nicht beginnen. Ist dieser "
                            "Computer mit dem Internet verbunden?");
            return text("Keine Verbindung zum Server: der Download konnte nicht weitergehen. Ist dieser "
                        "Computer mit dem Internet verbunden? Er wird beim nächsten Versuch fortgesetzt.");
        }
        return text("Der Download wurde unterbrochen. Er wird beim nächsten Versuch fortgesetzt.");
    }

    void receive() {
        if (!begin(reply_)) {
            // Nothing of such an answer is read.
            failure_ = refusal(reply_);
            reply_->abort();
            return;
        }
        // Takes what has arrived so far; fileEnded() collects any remainder.
        const QByteArray bytes = reply_->readAll();
        if (bytes.isEmpty()) return;
        watchForStall();
        if (partial_->write(bytes) != bytes.size()) {
            failure_ = text("Die Modelldatei kann nicht geschrieben werden.");
            reply_->abort();
            return;
        }
        const ModelFile& f = files_[index_];
        // Stops an oversized answer early instead of storing all of it. The part stays on disk,
        // but the next fetch() empties it because it is not shorter than f.size.
        if (partial_->pos() > f.size) {
            failure_ = text("Die Modelldatei ist größer als erwartet.");
            reply_->abort();
            return;
        }
        // The position includes a resumed part, so progress goes on from there rather than from
        // zero.
        report(partial_->pos());
    }

    void fileEnded() {
        stall_.reset();
        deadline_.reset();
        // reply_ is cleared first, so that cancel() and the timers no longer see a running
        // request; deleteLater() because this runs inside the reply's own signal.
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->deleteLater();
        if (cancelled_) return end(InstallState::missing());
        // An empty failure_ means the request ended by itself and not through an abort() made
        // here.
        if (failure_.isEmpty()) {
            // begin() is needed here too: an answer without a body may never have reached
            // receive().
            if (reply->error() == QNetworkReply::NoError && begin(reply)) {
                const QByteArray rest = reply->readAll();
                if (partial_->write(rest) != rest.size())
                    failure_ = text("Die Modelldatei kann nicht geschrieben werden.");
                else if (partial_->pos() > files_[index_].size)
                    failure_ = text("Die Modelldatei ist größer als erwartet.");
                else if (partial_->pos() < files_[index_].size)
                    // An answer that ends early (or empty) without an error: what came stays.
                    failure_ =
                        text("Der Server hat die Modelldatei nicht vollständig geschickt. Der Download "
                             "wird beim nächsten Versuch fortgesetzt.");
            } else if (started_) {
                failure_ =
                    text("Der Download wurde unterbrochen. Er wird beim nächsten Versuch fortgesetzt.");
            } else {
                failure_ = refusal(reply);
            }
        }
        if (!failure_.isEmpty()) {
            if (dropPartial_) {
                partial_->close();
                QFile::remove(partial_->fileName());
            }
            return fail(failure_);
        }
        // The name is taken before partial_ goes, and close() writes out buffered data, so that
        // the checksum thread reads the complete file by its path.
        const QString partialPath = partial_->fileName();
        partial_->close();
        partial_.reset();
        checking_ = true;
        // The digest is computed over the file on disk, so it also covers bytes that an earlier
        // attempt fetched.
        onOwnThread<std::optional<QByteArray>>([partialPath] { return LocalModelFiles::checksum(partialPath); })
            .then(this, [this, partialPath](std::optional<QByteArray> digest) {
                checking_ = false;
                if (cancelled_) return end(InstallState::missing());
                placeChecked(partialPath, digest);
            });
    }

    // Checked under the ".partial" name, then moved into place in one step.
    void placeChecked(const QString& partialPath, const std::optional<QByteArray>& digest) {
        const ModelFile& f = files_[index_];
        if (!digest || *digest != f.sha256 || QFileInfo(partialPath).size() != f.size) {
            QFile::remove(partialPath);
            return fail(text("Die heruntergeladene Modelldatei ist beschädigt (Prüfsumme falsch)."));
        }
        // QFile::rename() does not overwrite, so an old file that failed its check has to go
        // first.
        QFile::remove(target(f));
        if (!QFile::rename(partialPath, target(f)))
            return fail(text("Die Modelldatei kann nicht gespeichert werden."));
        // Only after the rename, because the remembered state belongs to the file in its final
        // place. Without it isInstalled(), which reads no content, would count the file as
        // missing.
        LocalModelFiles::remember(target(f), *digest);
        done_ += f.size;
        ++index_;
        next();
    }

    void report(qint64 current = 0) {
        // With 300 bytes done, 200 of the current file and 1000 in total this reports 0.5; the
        // test keeps an empty table from dividing by zero.
        if (total_ > 0)
            installer_.progress(model_, static_cast<double>(done_ + current) / static_cast<double>(total_),
                                false);
    }
    void fail(const QString& message) { end(InstallState::failed(message)); }
    // Every failure and cancellation goes through here. Releasing partial_ closes the file but
    // does not delete it, which is what lets the next attempt resume. finished() schedules this
    // object's deletion, so no new work may follow.
    void end(const InstallState& state) {
        stall_.reset();
        deadline_.reset();
        partial_.reset();
        installer_.finished(model_, state);
    }

    LocalModelInstaller& installer_;
    QNetworkAccessManager& network_;
    support::Clock& clock_;
    const LocalSpeechModel model_;
    // A copy, since catalogue() returns a temporary and files() only a reference into it.
    const QList<ModelFile> files_;
    qsizetype index_ = 0;
    qint64 total_ = 0;
    qint64 done_ = 0;
    qint64 offset_ = 0;
    bool started_ = false;
    bool cancelled_ = false;
    bool checking_ = false;
    bool dropPartial_ = false; // the failure leaves nothing that can be resumed
    QString failure_;
    std::unique_ptr<QFile> partial_;
    // Non-null only while a request runs.
    QNetworkReply* reply_ = nullptr;
    std::unique_ptr<support::TimerHandle> stall_;
    std::unique_ptr<support::TimerHandle> deadline_;
};

LocalModelInstaller::LocalModelInstaller(std::shared_ptr<LocalSpeechEngine> engine, support::Clock& clock,
                                         QObject* parent)
    : QObject(parent), engine_(std::move(engine)), clock_(clock), network_(new QNetworkAccessManager(this)) {
    // Without a cookie jar, requests neither send nor store cookies.
    network_->setCookieJar(nullptr);
    refresh();
}

LocalModelInstaller::~LocalModelInstaller() = default;

void LocalModelInstaller::refresh() {
    for (LocalSpeechModel model : allLocalSpeechModels) {
        // While a task exists, the download decides the model's state.
        if (tasks_.contains(model)) continue;
        setState(model, LocalModelFiles::isInstalled(model) ? InstallState::installed() : InstallState::missing());
        // Files not verified in this or an earlier run are read on the engine's worker.
        if (LocalModelFiles::awaitsVerification(model) && !verifying_.contains(model)) {
            // Keeps repeated refreshes from queueing a second check of the same model.
            verifying_.insert(model);
            QPointer<LocalModelInstaller> self(this);
            engine_->verify(model).then(this, [self, model](bool installed) {
                if (!self) return;
                self->verifying_.remove(model);
                // A negative result changes nothing, as the model already shows as missing; an
                // install begun meanwhile keeps its own state.
                if (installed && !self->tasks_.contains(model)) self->setState(model, InstallState::installed());
            });
        }
    }
}

void LocalModelInstaller::setState(LocalSpeechModel model, const InstallState& state) {
    // value() gives a default state for an unknown model, so contains() makes sure that the first
    // state is stored and signalled even if it equals that default.
    if (states_.value(model) == state && states_.contains(model)) return;
    states_.insert(model, state);
    emit statesChanged();
}

void LocalModelInstaller::install(LocalSpeechModel model) {
    if (tasks_.contains(model)) return;
    setState(model, InstallState::downloading(0.0, false));
    auto* download = new ModelDownload(*this, *network_, clock_, model);
    // Must come before start(), which can fail at once and then expects finished() to find the
    // task here.
    tasks_.insert(model, download);
    download->start();
}

void LocalModelInstaller::cancel(LocalSpeechModel model) {
    if (const QPointer<ModelDownload> task = tasks_.value(model)) task->cancel();
}

void LocalModelInstaller::remove(LocalSpeechModel model) {
    cancel(model);
    QPointer<LocalModelInstaller> self(this);
    std::shared_ptr<LocalSpeechEngine> engine = engine_;
    // Taking the QFuture rather than its value makes the continuation run after a failed removal
    // too. The captured engine pointer keeps the engine alive until then.
    engine->removeModel(model).then(this, [self, engine, model](QFuture<void> removal) {
        try {
            removal.waitForFinished();
        } catch (...) {
            // Whatever is left shows in the refresh.
        }
        if (!self) return;
        self->refresh();
        engine->prepare().then(self.data(), [self, model](QFuture<void> prepared) {
            try {
                prepared.waitForFinished();
            } catch (...) {
            }
            // Emitted once the engine has prepared again, whether or not that succeeded.
            if (self) emit self->removed(model);
        });
    });
}

void LocalModelInstaller::progress(LocalSpeechModel model, double fraction, bool preparing) {
    // Drops a report for a model that is no longer shown as downloading.
    if (state(model).kind != InstallState::Kind::downloading) return;
    setState(model, InstallState::downloading(std::clamp(fraction, 0.0, 1.0), preparing));
}

void LocalModelInstaller::downloaded(LocalSpeechModel model) {
    // The task stays in tasks_ during preparation, so a second install() is ignored and cancel()
    // still reaches it.
    setState(model, InstallState::downloading(1.0, true));
    QPointer<LocalModelInstaller> self(this);
    engine_->prepare().then(this, [self, model](QFuture<void> prepared) {
        if (!self || !self->tasks_.contains(model)) return; // cancelled meanwhile
        try {
            prepared.waitForFinished();
        } catch (const support::Error& error) {
            return self->finished(model, InstallState::failed(error.description()));
        } catch (const std::exception& error) {
            return self->finished(model, InstallState::failed(QString::fromLocal8Bit(error.what())));
        }
        // A successful preparation is not enough: the files must also be in remembered, verified
        // states.
        self->finished(model, LocalModelFiles::isInstalled(model)
                                  ? InstallState::installed()
                                  : InstallState::failed(QStringLiteral("incomplete")));
    });
}

void LocalModelInstaller::finished(LocalSpeechModel model, const InstallState& state) {
    // Taken out before the state changes, so a slot on statesChanged() can already start a new
    // install. deleteLater() because the call can come from the task's own method.
    if (const QPointer<ModelDownload> task = tasks_.take(model)) task->deleteLater();
    setState(model, state);
}

// The overloads taking a name ignore one that localSpeechModel() does not know.
void LocalModelInstaller::install(const QString& model) {
    if (const std::optional<LocalSpeechModel> m = localSpeechModel(model)) install(*m);
}
void LocalModelInstaller::cancel(const QString& model) {
    if (const std::optional<LocalSpeechModel> m = localSpeechModel(model)) cancel(*m);
}
void LocalModelInstaller::remove(const QString& model) {
    if (const std::optional<LocalSpeechModel> m = localSpeechModel(model)) remove(*m);
}

} // namespace localtranscription
