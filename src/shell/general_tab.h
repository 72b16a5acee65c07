#pragma once

#include "shell/general_tab_model.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace larkspan {

class ActionRunner;
class EditButton;

// The "General" tab: the direct Zoom connection's section, where and to whom messages are
// delivered, how repeat presses are handled, and launch at login and notifications. Re-reads launch at login
// and the notification service each time it comes on screen and whenever the application becomes active.
class GeneralTab : public QWidget {
    Q_OBJECT

public:
    struct Services {
        GeneralTabModel::Services model = GeneralTabModel::defaultServices();
        std::function<bool()> canOpenNotificationSettings;
        std::function<bool()> openNotificationSettings;
    };
    // The model's defaults and the desktop's notifications page (SystemSettings).
    static Services defaultServices();

    explicit GeneralTab(ActionRunner& runner, QWidget* parent = nullptr);
    GeneralTab(ActionRunner& runner, Services services, QWidget* parent = nullptr);

    // What fills the first section (the direct Zoom connection's); none leaves it out.
    static void setZoomConnectionSection(std::function<QWidget*()> factory);

    GeneralTabModel& model() { return model_; }
    QComboBox* platformPicker() const { return platform_; }
    QLineEdit* recipientField() const { return recipient_; }
    QComboBox* policyPicker() const { return policy_; }
    EditButton* debounceStep(bool up) const { return up ? debounceUp_ : debounceDown_; }
    EditButton* windowStep(bool up) const { return up ? windowUp_ : windowDown_; }
    QCheckBox* launchSwitch() const { return launch_; }
    QLabel* loginErrorLabel() const { return loginError_; }
    QCheckBox* notificationsSwitch() const { return notifications_; }
    // The orange caption about notifications, and its button (null when the desktop has no
    // notifications page).
    QWidget* notificationsCaption() const { return notifCaption_; }
    QPushButton* notificationSettingsButton() const { return openNotif_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* section(const QString& title, QWidget* content, const QString& footer);
    QWidget* deliverySection();
    QWidget* repeatsSection();
    QWidget* appSection();
    static void nameSteps(const QLabel* label, EditButton* down, EditButton* up);
    QWidget* stepperRow(const QString& prefix, QLabel*& label, EditButton*& down, EditButton*& up,
        const std::function<qint64()>& value, const std::function<void(qint64)>& set, qint64 max);
    void sync();

    GeneralTabModel model_;
    Services services_;
    QComboBox* platform_ = nullptr;
    QLineEdit* recipient_ = nullptr;
    QComboBox* policy_ = nullptr;
    QLabel* debounceLabel_ = nullptr;
    QLabel* windowLabel_ = nullptr;
    EditButton* debounceDown_ = nullptr;
    EditButton* debounceUp_ = nullptr;
    EditButton* windowDown_ = nullptr;
    EditButton* windowUp_ = nullptr;
    QCheckBox* launch_ = nullptr;
    QLabel* loginError_ = nullptr;
    QCheckBox* notifications_ = nullptr;
    QWidget* notifCaption_ = nullptr;
    QPushButton* openNotif_ = nullptr;
};

} // namespace larkspan
