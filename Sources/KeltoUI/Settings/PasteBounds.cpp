#include "PasteBounds.h"

#include "TextInputGuard.h"
#include "TextInputs.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>
#include <algorithm>
#include <utility>

namespace keltoui {

namespace {

const QUrl noticeSource(QStringLiteral("qrc:/qt/qml/KeltoUI/PasteNotice.qml"));

bool editable(const QObject* object) {
    return textinputs::isTextInput(object) && !object->property("readOnly").toBool();
}

} // namespace

PasteBounds::PasteBounds(QObject* parent) : QObject(parent) {}

PasteBounds& PasteBounds::shared() {
    static PasteBounds* instance = new PasteBounds(nullptr); // lives as long as the process
    return *instance;
}

PasteBounds* PasteBounds::create(QQmlEngine*, QJSEngine*) {
    PasteBounds* instance = &shared();
    QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void PasteBounds::install() {
    PasteBounds& bounds = shared();
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (bounds.installed_ || !app) return;
    bounds.installed_ = true;
    app->installEventFilter(&bounds);
}

qsizetype PasteBounds::boundOf(const QObject* input) {
    bool ok = false;
    const int declared = input ? input->property("maximumLength").toInt(&ok) : 0;
    return ok && declared >= 0 ? declared : support::longTextLimit;
}

bool PasteBounds::isOneLine(const QObject* input) {
    return textinputs::isSingleLine(input) || (input && input->property("oneLine").toBool());
}

bool PasteBounds::paste(QQuickItem* input, QClipboard::Mode mode) {
    if (!editable(input)) return false;
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard && pasteText(input, clipboard->text(mode));
}

bool PasteBounds::pasteText(QQuickItem* input, const QString& pasted) {
    if (pasted.isEmpty()) return false;
    const int start = input->property("selectionStart").toInt();
    const int end = input->property("selectionEnd").toInt();
    const qsizetype length = input->property("length").toInt();
    const qsizetype room = std::max<qsizetype>(0, boundOf(input) - (length - (end - start)));
    const QString text = isOneLine(input) ? support::oneLine(pasted, room) : support::cutText(pasted, room);
    if (text == pasted) return false;
    if (end > start) QMetaObject::invokeMethod(input, "remove", Q_ARG(int, start), Q_ARG(int, end));
    if (!text.isEmpty()) QMetaObject::invokeMethod(input, "insert", Q_ARG(int, start), Q_ARG(QString, text));
    // A single-line input reports both as the user's edits (textEdited), as its own paste does.
    input->setProperty("cursorPosition", start + int(text.size()));
    if (text.size() < pasted.size()) showNotice(input, text.size());
    return true;
}

void PasteBounds::pasteInto(QObject* object) {
    auto* input = qobject_cast<QQuickItem*>(object);
    if (!editable(input)) return;
    if (!paste(input)) QMetaObject::invokeMethod(input, "paste");
}

void PasteBounds::cutBack(QObject* object) {
    auto* input = qobject_cast<QQuickItem*>(object);
    if (!input) return;
    const qsizetype bound = boundOf(input);
    const qsizetype length = input->property("length").toInt();
    if (length <= bound) return;
    const QString kept = support::cutText(input->property("text").toString(), bound);
    QMetaObject::invokeMethod(input, "remove", Q_ARG(int, int(kept.size())), Q_ARG(int, int(length)));
    showNotice(input, kept.size());
}

QString PasteBounds::cutNotice(qsizetype kept) {
    return QCoreApplication::translate("KeltoUI", "Der eingefügte Text war zu lang und wurde nach %1 Zeichen gekürzt.")
        .arg(QLocale(QLocale::German).toString(qint64(kept)));
}

void PasteBounds::showNotice(QQuickItem* input, qsizetype kept) {
    QQuickWindow* window = input->window();
    QQmlEngine* engine = qmlEngine(input);
    if (!window || !engine) return;
    PasteBounds& bounds = shared();
    if (bounds.notice_) QMetaObject::invokeMethod(bounds.notice_, "close");
    QQmlComponent component(engine, noticeSource);
    QObject* notice = component.createWithInitialProperties(
        {{QStringLiteral("target"), QVariant::fromValue(input)},
         {QStringLiteral("text"), cutNotice(kept)},
         {QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}});
    if (!notice) {
        qWarning("paste notice: %s", qPrintable(component.errorString()));
        return;
    }
    // As the text menu: a parent keeps the collector from taking it while it shows.
    notice->setParent(window->contentItem());
    QJSEngine::setObjectOwnership(notice, QJSEngine::JavaScriptOwnership);
    // Under the input's caret, as far as the window allows.
    const QRectF caret = input->property("cursorRectangle").toRectF();
    const QPointF at = window->contentItem()->mapFromItem(input, caret.bottomLeft());
    QMetaObject::invokeMethod(notice, "show", Q_ARG(QVariant, at.x()), Q_ARG(QVariant, at.y()));
    bounds.notice_ = notice;
}

bool PasteBounds::pasteSelectionAt(QQuickWindow* window, const QPointF& scenePoint) {
    // The editable multi-line text under the pointer, also below an item of its own (a mouse
    // area, a placeholder). A single-line input needs nothing: its maximumLength bounds the
    // middle button's paste as it arrives, and its setter makes it one line.
    QQuickItem* content = window->contentItem();
    QQuickItem* input = TextInputGuard::hitTest(content, content->mapFromScene(scenePoint));
    while (input && !(editable(input) && !textinputs::isSingleLine(input)))
        input = input->parentItem();
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!input || !clipboard || !clipboard->supportsSelection()) return false;
    const QString pasted = clipboard->text(QClipboard::Selection);
    const qsizetype room = boundOf(input) - input->property("length").toInt();
    const bool fits = pasted.size() <= room &&
                      !(isOneLine(input) && std::any_of(pasted.cbegin(), pasted.cend(), support::breaksLine));
    if (pasted.isEmpty() || fits) return false;
    // Where the pointer is, as the desktop's middle button pastes, replacing nothing.
    const QPointF at = input->mapFromScene(scenePoint);
    int position = -1;
    QMetaObject::invokeMethod(input, "positionAt", Q_RETURN_ARG(int, position), Q_ARG(qreal, at.x()),
                              Q_ARG(qreal, at.y()));
    if (position >= 0) input->setProperty("cursorPosition", position);
    return pasteText(input, pasted);
}

bool PasteBounds::eventFilter(QObject* watched, QEvent* event) {
    // Only the window's own delivery, before any item has it.
    if (!watched->isWindowType()) return false;
    if (event->type() == QEvent::KeyPress) {
        if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) return false;
        auto* window = dynamic_cast<QQuickWindow*>(watched);
        return window && paste(window->activeFocusItem());
    }
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::MiddleButton) return false;
        auto* window = dynamic_cast<QQuickWindow*>(watched);
        if (!window) return false;
        // The press pastes; its release is then the guard's too.
        if (event->type() == QEvent::MouseButtonRelease) return std::exchange(middleTaken_, false);
        middleTaken_ = pasteSelectionAt(window, press->scenePosition());
        return middleTaken_;
    }
    return false;
}

} // namespace keltoui
