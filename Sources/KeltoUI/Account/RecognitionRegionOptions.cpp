#include "RecognitionRegionOptions.h"

#include <QCoreApplication>

namespace keltoui {

namespace {
QString text(const char* german) { return QCoreApplication::translate("RecognitionRegion", german); }
} // namespace

QString RegionNames::title(const QString& key) {
    if (key == QLatin1String("eu")) return text("EU");
    if (key == QLatin1String("us")) return text("USA");
    return key.toUpper();
}

RecognitionRegionOptions::RecognitionRegionOptions(QObject* parent) : QAbstractListModel(parent) {}

QList<RecognitionRegionOptions::Option> RecognitionRegionOptions::options(const zenthaccess::RecognitionRegion& region) {
    QList<Option> list;
    list.append({text("Automatisch (%1)").arg(RegionNames::title(region.standard)), QString(), true});
    if (region.chosen && !region.allowed.contains(*region.chosen))
        list.append({RegionNames::title(*region.chosen), *region.chosen, true});
    for (const QString& key : region.allowed) {
        if (region.available.contains(key))
            list.append({RegionNames::title(key), key, true});
        else
            list.append({text("%1 (bald verfügbar)").arg(RegionNames::title(key)), key, false});
    }
    return list;
}

int RecognitionRegionOptions::currentIndex(const zenthaccess::RecognitionRegion& region) {
    if (!region.chosen) return 0;
    const QList<Option> list = options(region);
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i].value == *region.chosen) return int(i);
    return 0;
}

void RecognitionRegionOptions::setState(ZenthState* state) {
    if (state_ == state) return;
    if (state_) disconnect(state_, nullptr, this, nullptr);
    state_ = state;
    if (state_) connect(state_, &ZenthState::regionChanged, this, &RecognitionRegionOptions::reload);
    reload();
    emit stateChanged();
}

void RecognitionRegionOptions::reload() {
    const QList<Option> next = state_ && state_->region() ? options(*state_->region()) : QList<Option>();
    if (next != options_) {
        beginResetModel();
        options_ = next;
        endResetModel();
    }
    emit changed();
}

bool RecognitionRegionOptions::shown() const { return state_ && state_->region().has_value(); }
bool RecognitionRegionOptions::managed() const { return shown() && state_->region()->managed; }
int RecognitionRegionOptions::current() const { return shown() ? currentIndex(*state_->region()) : -1; }

QString RecognitionRegionOptions::note() const {
    return managed() ? text("Von deiner Organisation festgelegt.")
                     : text("Wo dein Audio erkannt wird. Automatisch richtet sich nach dem Land deiner Rechnung.");
}

int RecognitionRegionOptions::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(options_.size());
}

QVariant RecognitionRegionOptions::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= options_.size()) return {};
    const Option& option = options_[index.row()];
    switch (role) {
    case TitleRole: return option.title;
    case ValueRole: return option.value;
    case EnabledRole: return option.enabled;
    default: return {};
    }
}

QHash<int, QByteArray> RecognitionRegionOptions::roleNames() const {
    return {{TitleRole, "title"}, {ValueRole, "value"}, {EnabledRole, "selectable"}};
}

void RecognitionRegionOptions::choose(int index) {
    if (!state_ || index < 0 || index >= options_.size() || !options_[index].enabled || managed()) return;
    state_->chooseRegion(options_[index].value);
}

} // namespace keltoui
