#include "LocalModelRows.h"

#include <QLocale>

namespace app {

using localtranscription::InstallState;

namespace {

QString label(localtranscription::LocalSpeechModel model) {
    return model == localtranscription::LocalSpeechModel::live ? LocalModelRows::tr("Sprachmodell live")
                                           : LocalModelRows::tr("Sprachmodell nach dem Meeting");
}

QString stateName(InstallState::Kind kind) {
    switch (kind) {
    case InstallState::Kind::downloading:
        return QStringLiteral("downloading");
    case InstallState::Kind::failed:
        return QStringLiteral("failed");
    case InstallState::Kind::installed:
        return QStringLiteral("installed");
    case InstallState::Kind::missing:
        break;
    }
    return QStringLiteral("missing");
}

std::shared_ptr<localtranscription::LocalSpeechEngine>& chosenEngine() {
    static std::shared_ptr<localtranscription::LocalSpeechEngine> engine;
    return engine;
}

} // namespace

void LocalModelRows::useEngine(std::shared_ptr<localtranscription::LocalSpeechEngine> engine) {
    chosenEngine() = std::move(engine);
}

LocalModelRows::LocalModelRows(QObject* parent)
    : LocalModelRows(chosenEngine() ? chosenEngine() : localtranscription::LocalSpeechEngine::shared(),
                     support::Clock::system(), parent) {}

LocalModelRows::LocalModelRows(std::shared_ptr<localtranscription::LocalSpeechEngine> engine,
                               support::Clock& clock, QObject* parent)
    : QAbstractListModel(parent),
      installer_(new localtranscription::LocalModelInstaller(std::move(engine), clock, this)) {
    connect(installer_, &localtranscription::LocalModelInstaller::statesChanged, this,
            [this] { emit dataChanged(index(0), index(rowCount() - 1)); });
}

int LocalModelRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(localtranscription::allLocalSpeechModels.size());
}

QVariant LocalModelRows::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return {};
    const localtranscription::LocalSpeechModel model = localtranscription::allLocalSpeechModels[index.row()];
    const InstallState state = installer_->state(model);
    switch (role) {
    case ModelRole:
        return localtranscription::rawValue(model);
    case Qt::DisplayRole:
    case LabelRole:
        return label(model);
    case HelpRole:
        return localtranscription::modelName(model);
    case StateRole:
        return stateName(state.kind);
    case FractionRole:
        return std::clamp(state.fraction, 0.0, 1.0);
    case MessageRole:
        return state.message;
    case DownloadTextRole:
        return tr("Laden (%1)").arg(sizeText(localtranscription::downloadBytes(model)));
    default:
        return {};
    }
}

QHash<int, QByteArray> LocalModelRows::roleNames() const {
    return {{ModelRole, "model"},       {LabelRole, "title"},     {HelpRole, "help"},
            {StateRole, "installState"}, {FractionRole, "fraction"}, {MessageRole, "message"},
            {DownloadTextRole, "downloadText"}};
}

QString LocalModelRows::sizeText(qint64 bytes) {
    // Two decimals from a gigabyte on, none below: as the file style of the byte-count formatter.
    return QLocale().formattedDataSize(bytes, bytes >= 1'000'000'000 ? 2 : 0, QLocale::DataSizeSIFormat);
}

} // namespace app
