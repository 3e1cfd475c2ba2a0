#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

namespace keltoui {

// The follow-up mail sheet's state: the draft being edited (recipients, subject, body), the
// instruction for the AI writer with its suggestion, the writing and failure states, and the
// copy and open actions. It knows no meeting: the owner hands in the draft, the writer, the
// instruction store and the mail link. Main thread.
class FollowUpMailSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the page that shows the sheet")
    Q_PROPERTY(QString recipients READ recipientsText NOTIFY changed)
    Q_PROPERTY(bool hasRecipients READ hasRecipients NOTIFY changed)
    Q_PROPERTY(QString subject READ subject WRITE setSubject NOTIFY changed)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY changed)
    Q_PROPERTY(QString instruction READ instruction WRITE setInstruction NOTIFY changed)
    Q_PROPERTY(QString defaultInstruction READ defaultInstruction CONSTANT)
    Q_PROPERTY(bool canWrite READ canWrite CONSTANT)
    Q_PROPERTY(bool writing READ writing NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY changed)
    // Why the mail program could not be opened; the sheet then stays open.
    Q_PROPERTY(QString openProblem READ openProblem NOTIFY changed)
public:
    struct Draft {
        QStringList recipients;
        QString subject;
        QString body;
        bool operator==(const Draft&) const = default;
    };
    using Write = std::function<void(const QString& instruction, std::function<void(std::optional<Draft>)> done)>;
    using MailLink = std::function<std::optional<QUrl>(const Draft& draft)>;

    FollowUpMailSheetState(Draft fixed, QString instruction, QString defaultInstruction, Write write,
                           std::function<void(const QString&)> saveInstruction, MailLink link,
                           QObject* parent = nullptr);

    QString recipientsText() const { return draft_.recipients.join(QStringLiteral(", ")); }
    bool hasRecipients() const { return !draft_.recipients.isEmpty(); }
    QString subject() const { return draft_.subject; }
    void setSubject(const QString& subject);
    QString body() const { return draft_.body; }
    void setBody(const QString& body);
    QString instruction() const { return instruction_; }
    void setInstruction(const QString& instruction);
    QString defaultInstruction() const { return defaultInstruction_; }
    bool canWrite() const { return bool(write_); }
    bool writing() const { return writing_; }
    QString problem() const { return problem_; }
    bool copied() const { return copied_; }
    QString openProblem() const { return openProblem_; }
    const Draft& draft() const { return draft_; }

    // The first write when the sheet is shown (with a writer), and "Neu schreiben".
    Q_INVOKABLE void rewrite();
    Q_INVOKABLE void copy();
    // "Im Mail-Programm öffnen": true when the sheet may close (opened, or no link could be
    // formed); false when the mail program could not be started, with `openProblem` set.
    Q_INVOKABLE bool openInMailProgram();
    // The text that copy() puts on the clipboard.
    QString copiedText() const;

    // How links are opened; tests replace it.
    static std::function<bool(const QUrl&)>& opener();

signals:
    void changed();

private:
    Draft draft_;
    QString instruction_;
    QString defaultInstruction_;
    Write write_;
    std::function<void(const QString&)> save_;
    MailLink link_;
    bool writing_ = false;
    QString problem_;
    bool copied_ = false;
    QString openProblem_;
};

} // namespace keltoui
