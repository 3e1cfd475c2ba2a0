/*
 * Lets views read and change the stored look while all state objects stay in step. No object keeps
 * the look itself: look() reads the settings each time. choose() stores the new value and then
 * fires the process-wide hub, whose signal each state passes on as its own lookChanged. Qt drops a
 * state's connection when that state is destroyed.
 */
#include "IndicatorLookState.h"

#include "KeltoUI/Shell/IndicatorLook.h"

#include <QSettings>
#include <QVariantMap>

namespace keltoui {

namespace {
// Tells every state of the process about a new look.
class LookHub : public QObject {
    Q_OBJECT
public:
    // Created on first use and shared by all states. Because this Q_OBJECT class sits in a .cpp,
    // the .moc include at the end is needed to build it.
    static LookHub& shared() {
        static LookHub hub;
        return hub;
    }
signals:
    void changed();
};
} // namespace

IndicatorLookState::IndicatorLookState(QObject* parent) : QObject(parent) {
    connect(&LookHub::shared(), &LookHub::changed, this, &IndicatorLookState::lookChanged);
}

QString IndicatorLookState::look() const {
    return IndicatorLooks::toString(IndicatorLooks::current());
}

QVariantList IndicatorLookState::choices() {
    QVariantList list;
    for (IndicatorLook look : IndicatorLooks::allCases())
        list << QVariantMap{{QStringLiteral("value"), IndicatorLooks::toString(look)},
                            {QStringLiteral("title"), IndicatorLooks::title(look)}};
    return list;
}

double IndicatorLookState::glassDimming() {
    return IndicatorLooks::glassDimming;
}

void IndicatorLookState::choose(const QString& raw) {
    // Choosing "solid" while nothing is stored also returns here, since look() already reports
    // solid; the key then stays absent.
    if (!IndicatorLooks::fromString(raw) || raw == look()) return;
    QSettings().setValue(QLatin1String(IndicatorLooks::storageKey), raw);
    // Has to follow the write, because bindings call look() during this signal and would otherwise
    // read the old value.
    emit LookHub::shared().changed();
}

} // namespace keltoui

#include "IndicatorLookState.moc"
