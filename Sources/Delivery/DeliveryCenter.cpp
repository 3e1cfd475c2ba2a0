/*
 * Moves deliveries from a stored queue to the network and writes their outcomes back. Queueing
 * puts a record at the front of deliveries_ and saves it; pass picks the due ones and posts run,
 * which fetches the payload and calls attempt. The request goes through dispatch, which limits
 * traffic per host, and finishAttempt turns the answer into sent, waiting or failed before store
 * replaces the record by its id. The end of a run frees its place and asks for another pass, which
 * keeps the queue moving. Test sends go straight to attempt and are marked in testing_ so that
 * pass leaves them alone.
 */
#include "DeliveryCenter.h"

#include "DeliveryText.h"
#include "SlackMessage.h"
#include "TeamsMessage.h"
#include "ZenthAccess/Outcome.h"

#include <QLoggingCategory>
#include <algorithm>

Q_LOGGING_CATEGORY(lcDelivery, "veskara.delivery")

namespace delivery {

namespace {

// The port is filled in when the URL has none, so an https URL without a port and one naming 443
// share a key, and with it one request limit.
QString deliveryHostKey(const QUrl& url) {
    return url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded).toLower() + u':' +
           QString::number(url.port(url.scheme() == u"https" ? 443 : 80));
}

} // namespace

DeliveryCenter::DeliveryCenter(QString fileURL, storage::KeychainStore keychain,
                               std::shared_ptr<DeliveryTransport> transport, QString app, QList<double> retryDelays,
                               QUrl notionBase, PayloadSource source, support::Clock& clock, QObject* parent)
    : QObject(parent), fileURL_(std::move(fileURL)), keychain_(std::move(keychain)), transport_(std::move(transport)),
      app_(std::move(app)), retryDelays_(std::move(retryDelays)), notionBase_(std::move(notionBase)),
      source_(std::move(source)), clock_(clock) {
    // Loaded straight into the members without change signals, as nothing can be connected to this
    // object yet.
    QString loss;
    const DeliveryFile file = DeliveryFile::load(fileURL_, &loss);
    targets_ = file.targets;
    deliveries_ = file.deliveries;
    if (!loss.isEmpty()) {
        fileProblem_ = loss;
        log(QStringLiteral("delivery file over its bound, read in part: %1").arg(loss), true);
        // The file was set aside: what was kept must be on disk before anything else happens.
        save(true);
    }
    // On the next turn, so that a caller can still switch the queue off before anything is sent.
    const QPointer<DeliveryCenter> self(this);
    zenthaccess::post([self] {
        if (self) self->pass();
    });
}

// Clearing the flag first turns a flush that is still posted into a no-op. The timers go next, and
// the last write then happens here, before the members are destroyed.
DeliveryCenter::~DeliveryCenter() {
    *alive_ = false;
    timer_.reset();
    flushTimer_.reset();
    flush();
}

void DeliveryCenter::setQueueRunning(bool running) {
    if (queueRunning_ == running) return;
    queueRunning_ = running;
    // Needed in both directions: switched on, pass starts what is due; switched off, it drops the
    // armed timer. A delivery whose run is already posted still goes on.
    pass();
}

// ---- Queueing ----

bool DeliveryCenter::hasEnabledTargets() const {
    return std::any_of(targets_.cbegin(), targets_.cend(), [](const DeliveryTarget& t) { return t.enabled; });
}

// Only adds the record; saving and starting it are left to the caller. The target's name is copied
// in, so the record can still show it once the target is gone. The newest record stands first,
// which sendTest relies on.
void DeliveryCenter::enqueue(const DeliveryTarget& target, const std::optional<QUuid>& meetingId,
                             MeetingPayload::Event event) {
    Delivery delivery;
    delivery.id = QUuid::createUuid();
    delivery.targetId = target.id;
    delivery.targetName = target.name;
    delivery.meetingId = meetingId;
    delivery.event = event;
    delivery.createdAt = clock_.now();
    QList<Delivery> list = deliveries_;
    list.prepend(delivery);
    setDeliveries(std::move(list));
}

void DeliveryCenter::meetingSummarized(const QUuid& meetingId, const std::optional<QUuid>& templateId,
                                       const QList<QUuid>& chain) {
    bool queued = false;
    for (const DeliveryTarget& target : std::as_const(targets_)) {
        if (!target.enabled || !target.accepts(templateId, chain)) continue;
        enqueue(target, meetingId, MeetingPayload::Event::meetingSummarized);
        queued = true;
    }
    // Without a matching target there is neither a write nor a pass.
    if (!queued) return;
    // Written before returning: the summary is committed, and its deliveries should survive the
    // process ending right now.
    save(true);
    pass();
}

// Goes to each enabled target without asking accepts, so a target's template choice does not hold
// back a send made by hand.
void DeliveryCenter::sendNow(const QUuid& meetingId) {
    for (const DeliveryTarget& target : std::as_const(targets_))
        if (target.enabled) enqueue(target, meetingId, MeetingPayload::Event::meetingSummarized);
    save(true);
    pass();
}

void DeliveryCenter::retry(const Delivery& delivery) {
    const DeliveryTarget* found = target(delivery.targetId);
    if (!found) return;
    // Copied because the pointer leads into targets_, while enqueue emits a signal and the test is
    // sent on a later turn.
    const DeliveryTarget copy = *found;
    if (delivery.event == MeetingPayload::Event::test) {
        const QPointer<DeliveryCenter> self(this);
        zenthaccess::post([self, copy] {
            if (self) self->sendTest(copy);
        });
        return;
    }
    // The old record stays as it is; the repeat gets its own id and starts again at zero attempts.
    enqueue(copy, delivery.meetingId, delivery.event);
    save(true);
    pass();
}

void DeliveryCenter::sendTest(const DeliveryTarget& target, std::function<void(Delivery)> done) {
    enqueue(target, std::nullopt, MeetingPayload::Event::test);
    // The record enqueue has just put in front. It has to be read before anything else is queued.
    Delivery delivery = deliveries_.first();
    testing_.insert(delivery.id);
    MeetingPayload payload = target.trimmed(
        MeetingPayload::sample(delivery.id, app_, target.includeTranscript, clock_.now()));
    // Bypasses pass and run, so neither the switched-off queue nor the limit per target applies,
    // while the limit per host still does. With retries off, a failure is final.
    attempt(delivery, target, payload, false, [this, done = std::move(done)](Delivery finished) {
        // Using this is fine here, because attempt checks that the center still exists before it
        // passes an outcome on.
        testing_.remove(finished.id);
        if (done) done(finished);
    });
}

// ---- Scheduling ----

void DeliveryCenter::pass() {
    // Dropped first, so at most one timer exists and none is left when the queue is off.
    timer_.reset();
    if (!queueRunning_) return;
    const QDateTime now = clock_.now();
    // The list runs from newest to oldest, so when places are short the newest due deliveries get
    // them.
    for (const Delivery& delivery : std::as_const(deliveries_)) {
        if (delivery.status != Delivery::Status::waiting) continue;
        if (delivery.nextAttemptAt.value_or(now) > now) continue;
        if (running_.contains(delivery.id) || testing_.contains(delivery.id)) continue;
        // The place is taken here and not in run, so a second pass before the posted call already
        // counts it. With 30 due for one target, 12 start and 18 stay waiting.
        int& runs = runsPerTarget_[delivery.targetId];
        if (runs >= perTargetRuns) continue;
        ++runs;
        running_.insert(delivery.id);
        const QPointer<DeliveryCenter> self(this);
        zenthaccess::post([self, delivery] {
            if (self) self->run(delivery);
        });
    }
    // Looks for the next retry that lies in the future. Due deliveries that found no place need no
    // timer, since the end of a run brings the next pass.
    std::optional<QDateTime> earliest;
    for (const Delivery& delivery : std::as_const(deliveries_)) {
        if (delivery.status != Delivery::Status::waiting || running_.contains(delivery.id) ||
            testing_.contains(delivery.id) || !delivery.nextAttemptAt || *delivery.nextAttemptAt <= now)
            continue;
        if (!earliest || *delivery.nextAttemptAt < *earliest) earliest = delivery.nextAttemptAt;
    }
    if (!earliest) return;
    // At least one second, so a retry due in 200 ms is looked at after 1000 ms and the timer
    // cannot fire in a tight loop.
    const qint64 wait = std::max<qint64>(clock_.now().msecsTo(*earliest), 1000);
    timer_ = clock_.schedule(std::chrono::milliseconds(wait), this, [this] { pass(); });
}

void DeliveryCenter::schedulePass() {
    if (passPosted_) return;
    passPosted_ = true;
    const QPointer<DeliveryCenter> self(this);
    zenthaccess::post([self] {
        if (!self) return;
        // Cleared before the pass, so a request made during it posts a new one.
        self->passPosted_ = false;
        self->pass();
    });
}

void DeliveryCenter::run(Delivery delivery) {
    // Has to be reached once on each way out of run: without it the delivery stays in running_ and
    // its target loses one of its places for good.
    auto finish = [this](Delivery done) {
        running_.remove(done.id);
        const auto runs = runsPerTarget_.find(done.targetId);
        if (runs != runsPerTarget_.end() && --*runs <= 0) runsPerTarget_.erase(runs);
        // Answers arriving in one turn share one walk of the queue.
        schedulePass();
    };
    // Looked up now and not when queued, as the target may have been removed or edited in between.
    const DeliveryTarget* found = target(delivery.targetId);
    // Ends the delivery without an attempt: the count stays as it was and no retry is planned. It
    // captures locals by reference, so it must not outlive this call.
    auto giveUp = [&](const char* problem) {
        delivery.status = Delivery::Status::failed;
        delivery.nextAttemptAt.reset();
        delivery.problem = deliveryText(problem);
        store(delivery);
        finish(delivery);
    };
    if (!found) return giveUp("Ziel entfernt");
    // A copy, because the answers below arrive on later turns, when a pointer into targets_ may no
    // longer hold.
    const DeliveryTarget target = *found;
    std::optional<SourceAnswer> answer;
    if (delivery.meetingId && source_) answer = source_(*delivery.meetingId, target, delivery.id);
    if (!answer) return giveUp("Meeting nicht mehr vorhanden");
    MeetingPayload payload = std::move(answer->payload);

    auto send = [this, target, finish](Delivery delivery, MeetingPayload payload) {
        attempt(std::move(delivery), target, target.trimmed(std::move(payload)), true, finish);
    };
    // The links arrive through a callback, and the delivery keeps its place until they do. The
    // payload waits in the lambda and is trimmed for the target only after they are filled in.
    if (target.includeAttachments && attachmentLinks) {
        const QPointer<DeliveryCenter> self(this);
        attachmentLinks(*delivery.meetingId,
                        [self, send, delivery, payload](QList<MeetingPayload::Attachment> links) mutable {
                            if (!self) return;
                            payload.meeting.attachments = std::move(links);
                            send(delivery, std::move(payload));
                        });
        return;
    }
    send(delivery, std::move(payload));
}

void DeliveryCenter::attempt(Delivery delivery, const DeliveryTarget& target, const MeetingPayload& payload,
                             bool retries, std::function<void(Delivery)> done) {
    // Counted before the request is built, so a missing URL or token uses up an attempt too.
    // finishAttempt picks the delay by this number.
    delivery.attempts += 1;
    delivery.lastAttemptAt = clock_.now();
    HttpRequest request;
    try {
        request = makeRequest(target, payload);
    } catch (const DeliveryError& error) {
        // A request that cannot be built ends like one that failed on the wire, so the record is
        // settled and done still runs.
        finishAttempt(std::move(delivery), target, retries, std::nullopt, error, std::move(done));
        return;
    }
    const QPointer<DeliveryCenter> self(this);
    dispatch(request, [self, delivery, target, retries, done = std::move(done)](DeliveryOutcome outcome) {
        if (!self) return;
        if (outcome.ok())
            self->finishAttempt(delivery, target, retries, outcome.value(), std::nullopt, done);
        else
            self->finishAttempt(delivery, target, retries, std::nullopt, outcome.problem(), done);
    });
}

// Callers pass either an answer or an error, not both. The record comes in by value and takes
// effect through store.
void DeliveryCenter::finishAttempt(Delivery delivery, const DeliveryTarget& target, bool retries,
                                   const std::optional<DeliveryResponse>& answer,
                                   const std::optional<DeliveryError>& error, std::function<void(Delivery)> done) {
    bool retryable = false;
    if (answer) {
        delivery.statusCode = answer->statusCode;
        // Has to stand before the plain success branch, which would mark the delivery as sent.
        // retryable stays false here, so it ends as failed.
        if (answer->statusCode >= 200 && answer->statusCode <= 299 && target.kind == DeliveryTarget::Kind::notion &&
            NotionAPI::isErrorAnswer(answer->body)) {
            // Notion's error object under a success status: the page was not made.
            delivery.problem = NotionAPI::message(NotionAPI::failure(NotionAPI::Failure::errorAnswer, answer->statusCode));
        } else if (answer->statusCode >= 200 && answer->statusCode <= 299) {
            delivery.status = Delivery::Status::sent;
            delivery.problem.reset();
        } else {
            delivery.problem = DeliveryRequest::problem(answer->statusCode, target.kind);
            retryable = DeliveryRequest::isRetryable(answer->statusCode, target.kind);
        }
    } else if (error) {
        delivery.problem = DeliveryRequest::problem(*error);
        retryable = DeliveryRequest::isRetryable(*error, target.kind);
    }
    if (delivery.status == Delivery::Status::sent) {
        delivery.nextAttemptAt.reset();
    } else if (retryable && retries && delivery.attempts <= retryDelays_.size()) {
        // With delays of 60 and 300 seconds, the first failure waits 60, the second 300, and the
        // third is final because 3 exceeds the two entries. A waiting record keeps its problem
        // text, which says why it waits.
        delivery.status = Delivery::Status::waiting;
        const double wait = retryDelays_.at(delivery.attempts - 1);
        delivery.nextAttemptAt = clock_.now().addMSecs(static_cast<qint64>(wait * 1000.0));
    } else {
        delivery.status = Delivery::Status::failed;
        delivery.nextAttemptAt.reset();
    }
    log(QStringLiteral("delivery %1 attempt %2 → %3 %4")
            .arg(uuidText(delivery.id))
            .arg(delivery.attempts)
            .arg(Delivery::statusText(delivery.status))
            .arg(delivery.statusCode.value_or(0)));
    // Stored before done, since done removes the mark in running_ or testing_, and a pass would
    // otherwise find the old record still due.
    store(delivery);
    if (done) done(delivery);
}

// Reads the credentials from the keychain on each attempt, so a changed URL or token applies to
// the next retry. What is missing or unusable is thrown as a DeliveryError, which attempt catches.
HttpRequest DeliveryCenter::makeRequest(const DeliveryTarget& target, const MeetingPayload& payload) const {
    using Kind = DeliveryTarget::Kind;
    if (target.kind == Kind::notion) {
        const auto token = keychain_.value(target.tokenAccount());
        if (!token || token->isEmpty() || !target.notion) throw DeliveryError(DeliveryError::Kind::notConnected);
        // A line break in a header would end it early; such a token can only have been mangled.
        if (token->contains(u'\n') || token->contains(u'\r')) throw DeliveryError(DeliveryError::Kind::notConnected);
        return NotionAPI(*token, notionBase_, *transport_).createPage(payload, *target.notion);
    }
    const auto stored = keychain_.value(target.urlAccount());
    if (!stored || stored->isEmpty()) throw DeliveryError(DeliveryError::Kind::missingURL);
    // The stored text is checked again for the target's kind before anything is sent to it.
    const DeliveryURL::Check check = DeliveryURL::validate(*stored, target.kind);
    if (!std::holds_alternative<QUrl>(check)) throw DeliveryError(DeliveryError::Kind::invalidURL);
    const QUrl& url = std::get<QUrl>(check);
    switch (target.kind) {
    case Kind::webhook:
        return DeliveryRequest::webhook(url, payload, keychain_.value(target.secretAccount()), app_, clock_.now());
    case Kind::slack: return DeliveryRequest::jsonPost(url, SlackMessage::body(payload));
    case Kind::teams: return DeliveryRequest::jsonPost(url, TeamsMessage::body(payload));
    // Handled above; listed so that the switch names each kind.
    case Kind::notion: break;
    }
    throw DeliveryError(DeliveryError::Kind::invalidURL);
}

void DeliveryCenter::dispatch(const HttpRequest& request, std::function<void(DeliveryOutcome)> done) {
    const QString key = deliveryHostKey(request.url);
    HostQueue& queue = hosts_[key];
    // Over the limit the request is held in order of arrival and not yet handed to the transport.
    if (queue.inFlight >= perHostLimit) {
        queue.waiting.append({request, std::move(done)});
        return;
    }
    ++queue.inFlight;
    const QPointer<DeliveryCenter> self(this);
    transport_->send(request, [self, key, done = std::move(done)](DeliveryOutcome outcome) {
        if (self) {
            HostQueue& queue = self->hosts_[key];
            // The place is freed first and dispatch takes it again for the next request: 6 on the
            // wire drop to 5 and return to 6.
            --queue.inFlight;
            if (!queue.waiting.isEmpty()) {
                auto next = queue.waiting.takeFirst();
                self->dispatch(next.first, std::move(next.second));
            } else if (queue.inFlight == 0) {
                // Removed only when idle, so the hash does not keep an entry for each host ever
                // used. The queue reference is dead after this.
                self->hosts_.remove(key);
            }
        }
        // Called even when the center is gone, so the callback has to check for that itself, as
        // the one from attempt does.
        done(std::move(outcome));
    });
}

// ---- Records and the file ----

void DeliveryCenter::store(const Delivery& delivery) {
    // In place: with thousands of records, copying and comparing the list per attempt would
    // cost more than the sending.
    const auto it = std::find_if(deliveries_.begin(), deliveries_.end(),
                                 [&](const Delivery& d) { return d.id == delivery.id; });
    if (it != deliveries_.end()) {
        // An unchanged record needs no signal, but a save is still asked for.
        if (*it == delivery) return save();
        *it = delivery;
    } else {
        // A record no longer in the list is put back at the front, so its outcome is not lost.
        deliveries_.prepend(delivery);
    }
    emit deliveriesChanged();
    save();
}

void DeliveryCenter::save(bool now) {
    // Up to 50 finished records the list is left alone. Above that it may shrink here, so callers
    // must not hold an iterator into deliveries_ across a save.
    const qsizetype finished = std::count_if(deliveries_.cbegin(), deliveries_.cend(),
                                             [](const Delivery& d) { return d.finished(); });
    if (finished > 50) {
        trimDeliveries(deliveries_);
        emit deliveriesChanged();
    }
    dirty_ = true;
    if (now) {
        writeFile();
        return;
    }
    // Many attempts ending in one turn of the event loop write the file once.
    if (flushPosted_ || flushTimer_) return;
    if (lastWrite_) {
        // Measured on the monotonic clock, so a change of the wall clock does not matter. If the
        // last write was 300 ms ago, the timer is set to 700 ms.
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.monotonic() - *lastWrite_);
        if (since < writeInterval) {
            flushTimer_ = clock_.schedule(writeInterval - since, this, [this] {
                flushTimer_.reset();
                flush();
            });
            return;
        }
    }
    flushPosted_ = true;
    // The posted call may run after destruction, so it reads this flag before it touches any
    // member.
    const std::weak_ptr<bool> alive = alive_;
    zenthaccess::post([this, alive] {
        const auto living = alive.lock();
        if (!living || !*living) return;
        // Reset before writing, so a later save can post again.
        flushPosted_ = false;
        flush();
    });
}

void DeliveryCenter::flush() {
    // A write made in the meantime has cleared the flag, and the posted call then does nothing.
    if (dirty_) writeFile();
}

// Writes targets and deliveries together as one whole file. It also drops a pending flush timer,
// since this write covers what the timer was set for. A failure is logged and not thrown; the next
// save writes the full lists again.
void DeliveryCenter::writeFile() {
    dirty_ = false;
    flushTimer_.reset();
    lastWrite_ = clock_.monotonic();
    try {
        DeliveryFile(targets_, deliveries_).save(fileURL_);
    } catch (const support::Error& error) {
        log(QStringLiteral("delivery file not saved: %1").arg(error.description()), true);
    }
}

void DeliveryCenter::setDeliveries(QList<Delivery> deliveries) {
    // An equal list emits nothing, so listeners hear only of real changes.
    if (deliveries == deliveries_) return;
    deliveries_ = std::move(deliveries);
    emit deliveriesChanged();
}

void DeliveryCenter::setTargets(QList<DeliveryTarget> targets) {
    if (targets == targets_) return;
    targets_ = std::move(targets);
    emit targetsChanged();
}

// The pointer leads into targets_ and holds until that list changes, so callers copy the target
// before going on. Null means that it was removed.
const DeliveryTarget* DeliveryCenter::target(const QUuid& id) const {
    for (const DeliveryTarget& t : targets_)
        if (t.id == id) return &t;
    return nullptr;
}

void DeliveryCenter::log(const QString& line, bool error) {
    if (error)
        qCWarning(lcDelivery).noquote() << line;
    else
        qCInfo(lcDelivery).noquote() << line;
    // Emitted for both levels, so listeners get the same lines as the log.
    emit logged(line);
}

} // namespace delivery
