#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace keltoui {

// Whether a growing text view keeps its end in view. It stops following only when the reader
// moves the view away from its end, remembering how many lines there were; it follows again
// when any scroll reaches the end or the jump button is pressed. Main thread only.
class LiveFollowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool following READ following NOTIFY followingChanged)
    Q_PROPERTY(bool userScrolling READ userScrolling WRITE setUserScrolling NOTIFY userScrollingChanged)
    Q_PROPERTY(int lineCount READ lineCount WRITE setLineCount NOTIFY linesChanged)
    Q_PROPERTY(int linesWhenLeft READ linesWhenLeft NOTIFY linesChanged)
    Q_PROPERTY(int newLines READ newLines NOTIFY linesChanged)
    // Opens the view away from its end as a sample whose button shows this many lines (-1: none).
    Q_PROPERTY(double slack READ slackPoints CONSTANT)
    Q_PROPERTY(int sampleNewLines READ sampleNewLines WRITE setSampleNewLines NOTIFY followingChanged)
public:
    static constexpr double slack = 40; // points from the end that still count as the end
    static constexpr int growthScrollMs = 200;
    static constexpr int jumpScrollMs = 350;

    explicit LiveFollowState(QObject* parent = nullptr);

    static double slackPoints() { return slack; }
    bool following() const { return following_; }
    bool userScrolling() const { return userScrolling_; }
    void setUserScrolling(bool scrolling);
    int lineCount() const { return lineCount_; }
    void setLineCount(int count);
    int linesWhenLeft() const { return linesWhenLeft_; }
    int newLines() const;
    int sampleNewLines() const { return sampleNewLines_; }
    void setSampleNewLines(int lines);

    // The view reports its geometry reduced to one Boolean; only changes of it act.
    Q_INVOKABLE void atBottomChanged(bool atBottom);
    // The content grew: scroll to the end while following, else nothing.
    Q_INVOKABLE void grew();
    // The jump button: follow at once, then scroll to the end.
    Q_INVOKABLE void jump();

    Q_INVOKABLE static bool isAtBottom(double offset, double visible, double content, double insets,
                                       double slack);
    // "Zum Live-Text springen", with ", <n> neue Zeilen" when n >= 1.
    Q_INVOKABLE static QString jumpLabel(int newLines);
    Q_INVOKABLE static QString jumpTip();

signals:
    void followingChanged();
    void userScrollingChanged();
    void linesChanged();
    // The view animates its position to the end over `durationMs`.
    void scrollToEnd(int durationMs);

private:
    void setFollowing(bool following);

    bool following_ = true;
    bool userScrolling_ = false;
    int lineCount_ = 0;
    int linesWhenLeft_ = 0;
    int sampleNewLines_ = -1;
    std::optional<bool> atBottom_;
};

} // namespace keltoui
