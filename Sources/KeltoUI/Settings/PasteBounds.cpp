#include "PasteBounds.h"

#include "TextInputs.h"

#include <QGuiApplication>
#include <QJSEngine>
#include <QKeyEvent>
#include <QLocale>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariant>
#include <algorithm>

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
    if (!clipboard) return false;
    const QString pasted = clipboard->text(mode);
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
    QJSEngine::setObjectOwnership(notice, QJSEngine::JavaScriptOwnership);
    // Under the input's caret, as far as the window allows.
    const QRectF caret = input->property("cursorRectangle").toRectF();
    const QPointF at = window->contentItem()->mapFromItem(input, caret.bottomLeft());
    QMetaObject::invokeMethod(notice, "show", Q_ARG(QVariant, at.x()), Q_ARG(QVariant, at.y()));
    bounds.notice_ = notice;
}

bool PasteBounds::eventFilter(QObject* watched, QEvent* event) {
    // Only the window's own delivery of the key, before any item has it.
    if (event->type() != QEvent::KeyPress || !watched->isWindowType()) return false;
    if (!static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) return false;
    auto* window = dynamic_cast<QQuickWindow*>(watched);
    if (!window) return false;
    return paste(window->activeFocusItem());
}

} // namespace keltoui
