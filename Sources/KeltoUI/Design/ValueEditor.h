#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// The editing half of an editable value row: display or edit, and the draft being edited.
// Every edit starts from the current value; saving trims the draft, cancelling drops it.
class ValueEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool editing READ editing NOTIFY editingChanged)
    Q_PROPERTY(QString draft READ draft WRITE setDraft NOTIFY draftChanged)
public:
    using QObject::QObject;

    bool editing() const { return editing_; }
    QString draft() const { return draft_; }
    void setDraft(const QString& draft);

    Q_INVOKABLE void begin(const QString& value);
    // Back to display; returns the draft as one line (support::oneLine) without white space at
    // either end: the text to store and to report (empty is a valid value).
    Q_INVOKABLE QString commit();
    Q_INVOKABLE void cancel(const QString& value);

    static QString trimmedEntry(const QString& text);

signals:
    void editingChanged();
    void draftChanged();

private:
    void setEditing(bool editing);

    bool editing_ = false;
    QString draft_;
};

} // namespace keltoui
