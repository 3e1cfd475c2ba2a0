/*
 * Keeps one pending evaluation, so a test can look at the state between password and answer; a
 * second evaluate() replaces the first, whose reply is dropped.
 */
#pragma once

#include "KeltoUI/Shell/IdentityCheck.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

// An identity check whose answer the test gives: each evaluation waits until answer() is called.
class FakeIdentityCheck : public keltoui::IdentityCheck {
public:
    bool available = true;
    int evaluations = 0;
    QByteArray lastPassword;

    bool canEvaluate() override { return available; }
    void evaluate(QByteArray password, QObject* context, std::function<void(Outcome)> reply) override {
        ++evaluations;
        lastPassword = password;
        context_ = context;
        reply_ = std::move(reply);
    }
    bool waiting() const { return bool(reply_); }
    void answer(Outcome outcome) {
        // Emptied before the call, so that a new evaluation started by the reply is kept. A
        // destroyed context gets no reply.
        auto reply = std::exchange(reply_, nullptr);
        if (reply && context_) reply(outcome);
    }

private:
    QPointer<QObject> context_;
    std::function<void(Outcome)> reply_;
};
