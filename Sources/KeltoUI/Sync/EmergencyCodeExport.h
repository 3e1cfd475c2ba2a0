#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>

namespace keltoui {

// The three ways the emergency-code sheet stores a new code: the clipboard, the desktop's
// password manager (Seahorse, when installed; the code goes to the clipboard for it), and a
// one-page PDF (A4, vector text, black on white in every appearance, 0600 from creation).
// Each answers the sheet's note; nothing is written anywhere the user did not ask for.
class EmergencyCodeExport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)
    // Off in tests: the password manager is only looked for, not started.
    Q_PROPERTY(bool launches MEMBER launches_)
public:
    explicit EmergencyCodeExport(QObject* parent = nullptr);

    QString note() const { return note_; }

    Q_INVOKABLE void copy(const QString& code);
    Q_INVOKABLE void toPasswordManager(const QString& code);
    // Asks for the file (the application's save dialog) and writes the page there.
    Q_INVOKABLE void saveAsPdf(const QString& code);
    // Writes the page at `path`; false (and the note unchanged) when the file cannot be made.
    Q_INVOKABLE bool writePdf(const QString& code, const QString& path);

    // The application's save dialog: takes the proposed file name, answers the chosen path or
    // nothing. Without one, saveAsPdf does nothing.
    static void setSaveDialog(std::function<QString(const QString&)> dialog);
    static QString proposedFileName();

signals:
    void noteChanged();

private:
    void setNote(const QString& note);
    QString note_;
    bool launches_ = true;
};

} // namespace keltoui
