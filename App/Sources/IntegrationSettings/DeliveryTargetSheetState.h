#pragma once

#include "Delivery/DeliveryCenter.h"
#include "KeltoUI/Design/RowsModel.h"
#include "Storage/Library/OrganisationRecords.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <memory>

namespace integrationsettings {

// The sheet of one delivery target: an edited copy of the target and, while the sheet is open, the
// address, token and signing secret it holds in memory only (the centre keeps them in the Secret
// Service). Loads, checks, saves, tests and removes through the installed delivery centre; every
// text the sheet shows is worked out here. Main thread.
class DeliveryTargetSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The edited fields.
    Q_PROPERTY(QString kind READ kind NOTIFY changed)
    Q_PROPERTY(QString service READ service WRITE setService NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool includeTranscript READ includeTranscript WRITE setIncludeTranscript NOTIFY changed)
    Q_PROPERTY(bool includeNotes READ includeNotes WRITE setIncludeNotes NOTIFY changed)
    Q_PROPERTY(bool includeAttachments READ includeAttachments WRITE setIncludeAttachments NOTIFY changed)
    Q_PROPERTY(bool summary READ summary WRITE setSummary NOTIFY changed)
    Q_PROPERTY(bool decisions READ decisions WRITE setDecisions NOTIFY changed)
    Q_PROPERTY(bool tasks READ tasks WRITE setTasks NOTIFY changed)
    Q_PROPERTY(bool openQuestions READ openQuestions WRITE setOpenQuestions NOTIFY changed)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY changed)
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY changed)
    // State.
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(QString problem READ problem NOTIFY changed)
    Q_PROPERTY(bool hasTestResult READ hasTestResult NOTIFY changed)
    Q_PROPERTY(bool testResultSent READ testResultSent NOTIFY changed)
    Q_PROPERTY(QString testResultText READ testResultText NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    // Texts and what shows.
    Q_PROPERTY(bool isWebhook READ isWebhook NOTIFY changed)
    Q_PROPERTY(bool isNotion READ isNotion NOTIFY changed)
    Q_PROPERTY(bool showTranscript READ showTranscript NOTIFY changed)
    Q_PROPERTY(bool showAdvanced READ showAdvanced NOTIFY changed)
    Q_PROPERTY(QString addressLabel READ addressLabel NOTIFY changed)
    Q_PROPERTY(QString addressPlaceholder READ addressPlaceholder NOTIFY changed)
    Q_PROPERTY(QString tokenPlaceholder READ tokenPlaceholder CONSTANT)
    Q_PROPERTY(QString guideTitle READ guideTitle NOTIFY changed)
    Q_PROPERTY(QStringList steps READ steps NOTIFY changed)
    Q_PROPERTY(QString host READ host NOTIFY changed)
    Q_PROPERTY(QString sentText READ sentText NOTIFY changed)
    Q_PROPERTY(QString templateLabel READ templateLabel NOTIFY changed)
    Q_PROPERTY(QString scopeLabel READ scopeLabel NOTIFY changed)
    Q_PROPERTY(QString secretShown READ secretShown NOTIFY changed)
    Q_PROPERTY(bool notionChecked READ notionChecked NOTIFY changed)
    Q_PROPERTY(QString notionText READ notionText NOTIFY changed)
    Q_PROPERTY(QString removeTitle READ removeTitle NOTIFY changed)
    Q_PROPERTY(QString removeMessage READ removeMessage NOTIFY changed)
    Q_PROPERTY(QVariantList services READ services CONSTANT)
    Q_PROPERTY(keltoui::RowsModel* templateItems READ templateItems CONSTANT)
    Q_PROPERTY(keltoui::RowsModel* scopeItems READ scopeItems CONSTANT)
public:
    explicit DeliveryTargetSheetState(QObject* parent = nullptr);
    ~DeliveryTargetSheetState() override;

    // The centre of IntegrationServices unless a test sets another.
    void setCenter(delivery::DeliveryCenter* center);

    // A new target as the section makes it (not stored until it is saved), or a stored one; both
    // load the templates, and a stored target its keychain texts.
    Q_INVOKABLE void openNew(const QString& kind, const QString& service, const QString& name);
    void openNew(const delivery::DeliveryTarget& target);
    Q_INVOKABLE bool openStored(const QString& targetId);

    // True when the target is stored; false with `problem` set.
    Q_INVOKABLE bool save();
    bool saveNotion();
    // Saves, then sends the test payload once; the outcome lands in the test result.
    Q_INVOKABLE void test();
    Q_INVOKABLE void checkNotion();
    // Removes the stored target with its keychain texts.
    Q_INVOKABLE void remove();
    // A pretty, key-sorted example of what this target would receive, on the clipboard.
    Q_INVOKABLE void copySample();
    Q_INVOKABLE void copySecret();
    Q_INVOKABLE void renewSecret();
    Q_INVOKABLE void toggleTemplate(const QString& id);
    Q_INVOKABLE void clearTemplates();
    Q_INVOKABLE void toggleScope(const QString& id);
    Q_INVOKABLE void clearScopes();

    const delivery::DeliveryTarget& target() const { return target_; }
    QString kind() const;
    QString service() const;
    void setService(const QString& service);
    QString name() const { return target_.name; }
    void setName(const QString& name);
    bool enabled() const { return target_.enabled; }
    void setEnabled(bool on);
    bool includeTranscript() const { return target_.includeTranscript; }
    void setIncludeTranscript(bool on);
    bool includeNotes() const { return target_.includeNotes; }
    void setIncludeNotes(bool on);
    bool includeAttachments() const { return target_.includeAttachments; }
    void setIncludeAttachments(bool on);
    bool summary() const { return target_.contents.summary; }
    void setSummary(bool on);
    bool decisions() const { return target_.contents.decisions; }
    void setDecisions(bool on);
    bool tasks() const { return target_.contents.tasks; }
    void setTasks(bool on);
    bool openQuestions() const { return target_.contents.openQuestions; }
    void setOpenQuestions(bool on);
    QString url() const { return url_; }
    void setUrl(const QString& url);
    QString token() const { return token_; }
    void setToken(const QString& token);

    bool isNew() const { return isNew_; }
    bool testing() const { return testing_; }
    bool checking() const { return checking_; }
    QString problem() const { return problem_.value_or(QString()); }
    bool hasTestResult() const { return testResult_.has_value(); }
    bool testResultSent() const;
    QString testResultText() const;
    bool canSave() const;

    bool isWebhook() const { return target_.kind == delivery::DeliveryTarget::Kind::webhook; }
    bool isNotion() const { return target_.kind == delivery::DeliveryTarget::Kind::notion; }
    bool showTranscript() const { return isWebhook() || isNotion(); }
    bool showAdvanced() const { return !isNew_ && isWebhook(); }
    QString addressLabel() const;
    QString addressPlaceholder() const;
    QString tokenPlaceholder() const;
    QString guideTitle() const;
    QStringList steps() const;
    QString host() const;
    QString sentText() const;
    QString templateLabel() const;
    QString scopeLabel() const;
    // The secret's first 14 characters and "…", or "–" without one; never the whole secret.
    QString secretShown() const;
    bool notionChecked() const { return target_.notion.has_value(); }
    QString notionText() const;
    QString removeTitle() const;
    QString removeMessage() const;
    QVariantList services() const;
    keltoui::RowsModel* templateItems() const { return templateItems_; }
    keltoui::RowsModel* scopeItems() const { return scopeItems_; }

signals:
    void changed();

private:
    void load();
    void refreshMenus();
    void touch();
    std::optional<delivery::DeliveryTarget> stored() const;

    QPointer<delivery::DeliveryCenter> center_;
    delivery::DeliveryTarget target_;
    bool isNew_ = true;
    QString url_;
    QString secret_;
    QList<storage::Template> templates_;
    bool testing_ = false;
    std::optional<delivery::Delivery> testResult_;
    std::optional<QString> problem_;
    QString token_;
    bool checking_ = false;
    keltoui::RowsModel* templateItems_;
    keltoui::RowsModel* scopeItems_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace integrationsettings
