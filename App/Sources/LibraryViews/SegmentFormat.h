#pragma once

#include <QObject>
#include <QString>
#include <qqmlintegration.h>

class QQmlEngine;
class QJSEngine;

namespace app {

// What a segment row shows of its inputs. Pure; for the QML row as the singleton SegmentFormat.
class SegmentFormat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    static SegmentFormat* create(QQmlEngine*, QJSEngine*) { return new SegmentFormat; }

    // Minutes and two-digit seconds, however long: 65 000 ms is "1:05", 62 min 5 s is "62:05".
    Q_INVOKABLE static QString startTime(qint64 startMs);
    // Whether the name is one the transcripts give an unassigned speaker: "Gegenseite", or
    // beginning with "Sprecher".
    Q_INVOKABLE static bool isPlaceholder(const QString& speakerName);
    // The text without filler sounds (the language's list; both without a language) and without
    // the user's own filler words.
    Q_INVOKABLE static QString shownText(const QString& text, const QString& language);
};

} // namespace app
