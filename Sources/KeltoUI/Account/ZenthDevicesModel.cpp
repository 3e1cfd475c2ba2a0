/*
 * Feeds the device section of the account page from ZenthState and turns its edits and sign-outs
 * into calls on that state. Each change of the state's list or device name leads to reload(),
 * which takes a fresh copy of the rows together with the time their subtitles are measured
 * against. Renames and sign-outs don't touch the rows here; the new list comes back through the
 * same signals. Callbacks given to the state hold a QPointer, since the model may be gone when
 * they run.
 */
#include "ZenthDevicesModel.h"

#include "KeltoUI/Shell/AppLanguage.h"
#include "Support/Clock.h"
#include "KeltoUI/Design/UiClock.h"
#include "ZenthAccess/DeviceIdentity.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unicode/calendar.h>
#include <unicode/reldatefmt.h>

namespace keltoui {

namespace {

// Both sides store UTF-16, so the buffer can be read as QChar. The length is passed along because
// ICU's buffer need not end in a null; QString makes its own copy.
QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Beyond about 285 000 years either way ICU's calendar gives up; nothing is ever seen that far off.
double clampedMs(double ms) {
    constexpr double limit = 8.64e15;
    // NaN has to go first: its comparisons are all false, so std::clamp would hand it back
    // unchanged.
    if (std::isnan(ms)) return 0;
    return std::clamp(ms, -limit, limit);
}

} // namespace

ZenthDevicesModel::ZenthDevicesModel(QObject* parent) : QAbstractListModel(parent) {}

void ZenthDevicesModel::setState(ZenthState* state) {
    if (state_ == state) return;
    if (state_) disconnect(state_, nullptr, this, nullptr);
    state_ = state;
    if (state_) {
        connect(state_, &ZenthState::listedDevicesChanged, this, &ZenthDevicesModel::reload);
        // The placeholder row takes its name from the device name, so a new name changes a row
        // without a new list.
        connect(state_, &ZenthState::deviceNameChanged, this, &ZenthDevicesModel::reload);
    }
    reload();
    emit stateChanged();
}

void ZenthDevicesModel::reload() {
    const QList<zenthaccess::ZenthDeviceInfo> next = state_ ? state_->listedDevices() : QList<zenthaccess::ZenthDeviceInfo>();
    now_ = uiClock().now();
    // Same ids in the same order count as the same rows: [a, b] with b renamed only refreshes data
    // and keeps the view's delegates, while [b, a] or [a] resets the model.
    const bool sameRows = std::equal(next.begin(), next.end(), rows_.begin(), rows_.end(),
                                     [](const auto& a, const auto& b) { return a.id == b.id; });
    if (sameRows) {
        rows_ = next;
        // An empty list has no first or last index to report.
        if (!rows_.isEmpty()) emit dataChanged(index(0), index(int(rows_.size()) - 1));
        return;
    }
    // Rows came or went: an edit of a device no longer listed closes.
    beginResetModel();
    rows_ = next;
    endResetModel();
    if (!renaming_.isEmpty() &&
        std::none_of(rows_.begin(), rows_.end(), [this](const auto& row) { return row.id == renaming_; }))
        cancelRename();
}

void ZenthDevicesModel::setNewName(const QString& name) {
    if (newName_ == name) return;
    newName_ = name;
    emit newNameChanged();
}

int ZenthDevicesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ZenthDevicesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_.size()) return {};
    const auto& row = rows_[index.row()];
    switch (role) {
    case IdRole: return row.id;
    case NameRole: return row.name;
    case CurrentRole: return row.current.value_or(false);
    case SubtitleRole: return subtitle(row, now_, runningLanguage());
    // This id belongs to the row listedDevices() makes up while the state has no real list.
    case PlaceholderRole: return row.id == ZenthState::thisDeviceID;
    default: return {};
    }
}

QHash<int, QByteArray> ZenthDevicesModel::roleNames() const {
    return {{IdRole, "deviceId"},
            {NameRole, "name"},
            {CurrentRole, "current"},
            {SubtitleRole, "subtitle"},
            {PlaceholderRole, "placeholder"}};
}

void ZenthDevicesModel::appear() {
    if (!state_) return;
    QPointer<ZenthDevicesModel> self(this);
    const auto fillName = [self] {
        // loadDevices() first tries the name the device itself holds, so the default is used only
        // if the name is still empty after that.
        if (self && self->state_ && self->state_->deviceName().isEmpty())
            self->state_->setDeviceName(zenthaccess::DeviceIdentity::defaultName());
    };
    if (state_->hasAccount())
        state_->loadDevices(fillName);
    else
        fillName();
}

void ZenthDevicesModel::startRename(const QString& deviceId) {
    const auto found = std::find_if(rows_.begin(), rows_.end(), [&](const auto& row) { return row.id == deviceId; });
    if (found == rows_.end()) return;
    // Set before renamingChanged, so a listener opening the editor already finds the text. Calling
    // this again for the open row just puts the current name back.
    setNewName(found->name);
    if (renaming_ == deviceId) return;
    renaming_ = deviceId;
    emit renamingChanged();
}

void ZenthDevicesModel::cancelRename() {
    if (renaming_.isEmpty()) return;
    renaming_.clear();
    emit renamingChanged();
}

void ZenthDevicesModel::commitRename(const QString& deviceId) {
    // Copied first, because cancelRename() emits renamingChanged and a listener may write newName.
    const QString name = newName_;
    cancelRename();
    if (state_) state_->rename(deviceId, name, nullptr);
}

void ZenthDevicesModel::signOut(const QString& deviceId) {
    if (!state_) return;
    QPointer<ZenthDevicesModel> self(this);
    const auto after = [self] {
        if (self) emit self->signedOut();
    };
    // If the row is not the placeholder and canSignOut() is false, nothing is sent and signedOut
    // is not emitted.
    if (deviceId == ZenthState::thisDeviceID)
        state_->signOutOfAccount(after);
    else if (state_->canSignOut())
        state_->signOut(deviceId, after);
}

QString ZenthDevicesModel::subtitle(const zenthaccess::ZenthDeviceInfo& device, const QDateTime& now,
                                    const QString& locale) {
    const QString kind = device.kind == QLatin1String("mobile")
                             ? QCoreApplication::translate("ZenthDevices", "Mobilgerät")
                             : QCoreApplication::translate("ZenthDevices", "Computer");
    return QCoreApplication::translate("ZenthDevices", "%1 · zuletzt %2")
        .arg(kind, relativeTime(device.lastSeen, double(now.toMSecsSinceEpoch()), locale));
}

QString ZenthDevicesModel::relativeTime(double thenMs, double nowMs, const QString& locale) {
    const icu::Locale where(locale.toLatin1().constData());
    // ICU functions do nothing once the status holds a failure, so one check can cover several
    // calls.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(where, status));
    icu::RelativeDateTimeFormatter format(where, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status) || !calendar) return {};
    calendar->setTime(clampedMs(nowMs), status);
    const UDate then = clampedMs(thenMs);
    // From the largest unit down, the first that differs; the rest is dropped, as a reader would.
    struct Step {
        UCalendarDateFields field;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {
        {UCAL_YEAR, UDAT_REL_UNIT_YEAR},     {UCAL_MONTH, UDAT_REL_UNIT_MONTH},
        {UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK}, {UCAL_DATE, UDAT_REL_UNIT_DAY},
        {UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR}, {UCAL_MINUTE, UDAT_REL_UNIT_MINUTE},
        {UCAL_SECOND, UDAT_REL_UNIT_SECOND},
    };
    // If no unit differs, this stays at 0 seconds, which German words as "jetzt".
    int32_t amount = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Step& step : steps) {
        // Counts whole units and moves the calendar towards then by that amount. For 3 hours 20
        // minutes ago, year to day give 0 and hour gives -3, so the result is "vor 3 Stunden" and
        // the 20 minutes are dropped.
        const int32_t difference = calendar->fieldDifference(then, step.field, status);
        if (U_FAILURE(status)) return {};
        if (difference != 0) {
            amount = difference;
            unit = step.unit;
            break;
        }
    }
    icu::UnicodeString text;
    format.format(double(amount), unit, text, status);
    if (U_FAILURE(status)) return {};
    return fromIcu(text);
}

} // namespace keltoui
