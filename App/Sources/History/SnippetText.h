#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QTextLayout>
#include <QVariantList>
#include <qqmlintegration.h>

namespace app {

// A search snippet drawn from runs ({text, hit}): plain runs in `color`, hits in `hitColor` on
// `hitBackground`, wrapped to the width and cut after `maximumLineCount` lines. The text is laid
// out as characters only; nothing in it is read as markup.
class SnippetText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList runs READ runs WRITE setRuns NOTIFY runsChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY styleChanged)
    Q_PROPERTY(QColor color MEMBER color_ NOTIFY styleChanged)
    Q_PROPERTY(QColor hitColor MEMBER hitColor_ NOTIFY styleChanged)
    Q_PROPERTY(QColor hitBackground MEMBER hitBackground_ NOTIFY styleChanged)
    Q_PROPERTY(int maximumLineCount MEMBER maximumLineCount_ NOTIFY styleChanged)
    // The text without marks, for assistive technologies and tests.
    Q_PROPERTY(QString text READ text NOTIFY runsChanged)
    // The hits in order, for tests.
    Q_PROPERTY(QStringList hits READ hits NOTIFY runsChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY laidOut)

public:
    explicit SnippetText(QQuickItem* parent = nullptr);

    const QVariantList& runs() const { return runs_; }
    void setRuns(const QVariantList& runs);
    const QFont& font() const { return font_; }
    void setFont(const QFont& font);
    QString text() const { return text_; }
    QStringList hits() const;
    int lineCount() const { return lineCount_; }

    void paint(QPainter* painter) override;

signals:
    void runsChanged();
    void styleChanged();
    void laidOut();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void relayout();

    QVariantList runs_;
    QString text_;
    QFont font_;
    QColor color_;
    QColor hitColor_;
    QColor hitBackground_;
    int maximumLineCount_ = 2;
    int lineCount_ = 0;
    QTextLayout layout_;
};

} // namespace app
