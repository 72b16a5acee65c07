/*
 * Builds a scrolling settings page and keeps its controls in step with a model it owns. Input goes
 * one way: a control's signal calls a setter on model_, which changes the stored settings or the
 * login entry. State comes back the other way: the model's changed signal runs sync(), which
 * rewrites the controls. The connections use signals that setting a value from code does not
 * raise, so sync() causes no further write. The constructor has to build the delivery, repeats and
 * app sections before its first sync(), because sync() uses their widget pointers unchecked.
 */
#include "shell/general_tab.h"

#include "engine/platform_preference.h"
#include "platform/system_settings.h"
#include "runner/action_runner.h"
#include "ui/edit_button.h"
#include "ui/form_scroll_area.h"
#include "ui/rounded_box.h"
#include "ui/tinted_label.h"
#include "ui/typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace larkspan {

namespace {

// A function-local static is built on first use, so the factory can be set before a tab exists.
// The returned reference lets the setter replace it in place.
std::function<QWidget*()>& zoomConnectionFactory()
{
    static std::function<QWidget*()> factory;
    return factory;
}

// A grouped box: the controls on a faint card.
QHBoxLayout* labelledRow(const QString& label, QWidget* control, QWidget* parent)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* text = new QLabel(label, parent);
    text->setBuddy(control);
    row->addWidget(text);
    row->addStretch();
    row->addWidget(control);
    return row;
}

// The prefix brings its own trailing space: "Watch for duplicates for " with 30 gives "Watch for
// duplicates for 30s".
QString secondsText(const QString& prefix, qint64 seconds)
{
    return prefix + QString::number(seconds) + u's';
}

} // namespace

GeneralTab::Services GeneralTab::defaultServices()
{
    Services s;
    s.canOpenNotificationSettings = &platform::SystemSettings::canOpenNotifications;
    s.openNotificationSettings = &platform::SystemSettings::openNotifications;
    return s;
}

GeneralTab::GeneralTab(ActionRunner& runner, QWidget* parent)
    : GeneralTab(runner, defaultServices(), parent)
{
}

// model_ is declared before services_, so it is initialised first and copies services.model while
// the parameter is still whole; the move into services_ comes after. Swapping the two members in
// the header would hand the model moved-from functions.
GeneralTab::GeneralTab(ActionRunner& runner, Services services, QWidget* parent)
    : QWidget(parent)
    , model_(runner.store(), services.model)
    , services_(std::move(services))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new FormScrollArea(this);
    outer->addWidget(scroll);
    auto* form = new QWidget(scroll);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(24, 16, 24, 16);
    column->setSpacing(14);
    // The factory is read here, during construction, so it has to be set earlier; a later change
    // reaches only tabs built afterwards. An unset factory or a null result leaves the section
    // out.
    if (const auto& factory = zoomConnectionFactory()) {
        if (QWidget* zoom = factory())
            column->addWidget(zoom);
    }
    column->addWidget(deliverySection());
    column->addWidget(repeatsSection());
    column->addWidget(appSection());
    column->addStretch();
    scroll->setWidget(form);

    connect(&model_, &GeneralTabModel::changed, this, &GeneralTab::sync);
    // Coming back from the desktop's settings shows what changed there.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            model_.refresh();
    });
    // Fills the controls from what the model read when it was constructed. The notification check
    // has not run yet; it starts with the first refresh().
    sync();
}

void GeneralTab::setZoomConnectionSection(std::function<QWidget*()> factory)
{
    zoomConnectionFactory() = std::move(factory);
}

QWidget* GeneralTab::section(const QString& title, QWidget* content, const QString& footer)
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = new TintedLabel(title, TextStyle::headline, Foreground::primary, box);
    heading->setFont(Typography::font(TextStyle::headline));
    column->addWidget(heading);
    column->addWidget(content);
    if (!footer.isEmpty())
        column->addWidget(TintedLabel::caption(footer, box));
    return box;
}

QWidget* GeneralTab::deliverySection()
{
    auto* card = cardBox(8, this);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(8);

    platform_ = new QComboBox(card);
    // Each entry shows a display name but carries the raw value as item data: the handler below
    // stores that value, and sync() finds the entry by it.
    for (PlatformPreference preference : platformPreference::allCases())
        platform_->addItem(
            platformPreference::displayName(preference), platformPreference::rawValue(preference));
    platform_->setToolTip(
        QStringLiteral("Zoom sends run in the background. Google Meet briefly brings the browser "
                       "forward and always posts to everyone."));
    // activated fires for a choice the user makes, not for setCurrentIndex(), so sync() can move
    // the picker without writing the setting back.
    connect(platform_, &QComboBox::activated, this,
        [this](int index) { model_.setPlatform(platform_->itemData(index).toString()); });
    rows->addLayout(labelledRow(QStringLiteral("Meeting platform"), platform_, card));

    recipient_ = new QLineEdit(card);
    recipient_->setMinimumWidth(200);
    recipient_->setToolTip(
        QStringLiteral("Type exactly the word Zoom shows next to \"To:\" — in any language (e.g. "
                       "\"Todos\")."));
    connect(
        recipient_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setRecipient(text); });
    rows->addLayout(labelledRow(QStringLiteral("Send only when Zoom chat is set to"), recipient_, card));

    return section(QStringLiteral("Delivery"), card,
        QStringLiteral("Larkspan sends only when Zoom's chat is addressed to the name above. Meetings use "
                       "\"Everyone\"; for webinars, change it to \"All panelists and attendees\"."));
}

// A stepper's buttons show only a minus and a plus: to a screen reader each says which setting it
// changes and reads the value it has now, which it reads again after every step.
void GeneralTab::nameSteps(const QLabel* label, EditButton* down, EditButton* up)
{
    down->setAccessibleName(QStringLiteral("Less — ") + label->text());
    up->setAccessibleName(QStringLiteral("More — ") + label->text());
}

// Hands the new label and buttons back through the reference parameters, so sync() can reach them
// through the members. The label stays blank here because sync() composes its text. The lambdas
// copy value and set: the callers pass temporaries that end with the call, while the buttons live
// on.
QWidget* GeneralTab::stepperRow(const QString& prefix, QLabel*& label, EditButton*& down, EditButton*& up,
    const std::function<qint64()>& value, const std::function<void(qint64)>& set, qint64 max)
{
    auto* row = new QWidget(this);
    auto* cells = new QHBoxLayout(row);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(4);
    label = new QLabel(row);
    // sync() reads this property to rebuild the whole label text after each change.
    label->setProperty("prefix", prefix);
    down = new EditButton(QStringLiteral("minus"), QStringLiteral("Less"), row, 24, 20);
    up = new EditButton(QStringLiteral("plus"), QStringLiteral("More"), row, 24, 20);
    connect(down, &EditButton::clicked, this, [value, set] {
        if (value() > 0)
            set(value() - 1);
    });
    // The value is read at the moment of the click, so a step starts from the current setting.
    // With max 10, a press at 9 stores 10 and a press at 10 does nothing.
    connect(up, &EditButton::clicked, this, [value, set, max] {
        if (value() < max)
            set(value() + 1);
    });
    cells->addWidget(label);
    cells->addStretch();
    cells->addWidget(down);
    cells->addWidget(up);
    return row;
}

QWidget* GeneralTab::repeatsSection()
{
    auto* card = cardBox(8, this);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(8);

    policy_ = new QComboBox(card);
    policy_->addItem(QStringLiteral("Ask me to press again to confirm"), QStringLiteral("confirm"));
    policy_->addItem(QStringLiteral("Send it anyway"), QStringLiteral("allow"));
    policy_->addItem(QStringLiteral("Skip it — never send twice in a row"), QStringLiteral("block"));
    connect(policy_, &QComboBox::activated, this,
        [this](int index) { model_.setDuplicatePolicy(policy_->itemData(index).toString()); });
    rows->addLayout(labelledRow(QStringLiteral("If the same message is sent again"), policy_, card));

    rows->addWidget(stepperRow(
        QStringLiteral("Ignore repeat presses within "), debounceLabel_, debounceDown_, debounceUp_,
        [this] { return model_.settings().debounceSeconds; },
        [this](qint64 v) { model_.setDebounceSeconds(v); }, GeneralTabModel::debounceMax));
    rows->addWidget(stepperRow(
        QStringLiteral("Watch for duplicates for "), windowLabel_, windowDown_, windowUp_,
        [this] { return model_.settings().duplicateWindowSeconds; },
        [this](qint64 v) { model_.setDuplicateWindowSeconds(v); }, GeneralTabModel::duplicateWindowMax));

    return section(QStringLiteral("Accidental repeats"), card,
        QStringLiteral(
            "Double-presses in the shorter window are ignored; repeats in the longer window follow the rule "
            "above."));
}

QWidget* GeneralTab::appSection()
{
    auto* card = cardBox(8, this);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(8);

    launch_ = new QCheckBox(QStringLiteral("Launch at login"), card);
    // The box has already flipped itself when clicked arrives. If the system refuses the change,
    // the model's changed signal makes sync() set it back to the real state.
    connect(launch_, &QCheckBox::clicked, this, [this](bool on) { model_.setLaunchAtLoginRequested(on); });
    rows->addWidget(launch_);
    loginError_ = new TintedLabel({}, TextStyle::caption, SystemColor::orange, card);
    loginError_->setWordWrap(true);
    rows->addWidget(loginError_);

    notifications_ = new QCheckBox(QStringLiteral("Show notifications"), card);
    connect(notifications_, &QCheckBox::clicked, this, [this](bool on) { model_.setNotifications(on); });
    rows->addWidget(notifications_);
    notifCaption_ = new QWidget(card);
    auto* notif = new QVBoxLayout(notifCaption_);
    notif->setContentsMargins(0, 0, 0, 0);
    notif->setSpacing(4);
    auto* notifText = new TintedLabel(
        QStringLiteral("No notification service is running — failed sends still show an in-app banner."),
        TextStyle::caption, SystemColor::orange, notifCaption_);
    notifText->setWordWrap(true);
    notif->addWidget(notifText);
    // The first test guards against an empty function, which would throw when called. The desktop
    // is asked once, at construction; if it has no such page, openNotif_ stays null.
    if (services_.canOpenNotificationSettings && services_.canOpenNotificationSettings()) {
        openNotif_ = new QPushButton(QStringLiteral("Open Notification Settings"), notifCaption_);
        connect(openNotif_, &QPushButton::clicked, this, [this] { services_.openNotificationSettings(); });
        notif->addWidget(openNotif_, 0, Qt::AlignLeft);
    }
    rows->addWidget(notifCaption_);

    // No Dock switch and no hint about a notch hiding the icon: this desktop has neither, and the
    // stored setting stays as it was.
    return section(QStringLiteral("App"), card, QString());
}

void GeneralTab::sync()
{
    const AppSettings& s = model_.settings();
    // The stored text goes through fromSetting() first, so the lookup uses the same raw form the
    // entries carry. findData() answers -1 when nothing matches, and max(0, -1) then selects the
    // first entry.
    const QString platform = platformPreference::rawValue(platformPreference::fromSetting(s.platform));
    platform_->setCurrentIndex(std::max(0, platform_->findData(platform)));
    // setText() moves the cursor to the end, so rewriting equal text would disturb someone typing
    // in the middle of the name.
    if (recipient_->text() != s.recipient)
        recipient_->setText(s.recipient);
    // An unknown policy shows as the first entry, "Ask me to press again to confirm". Only the
    // display falls back; the stored word stays unchanged.
    policy_->setCurrentIndex(std::max(0, policy_->findData(s.duplicatePolicy)));
    debounceLabel_->setText(secondsText(debounceLabel_->property("prefix").toString(), s.debounceSeconds));
    windowLabel_->setText(secondsText(windowLabel_->property("prefix").toString(), s.duplicateWindowSeconds));
    // Has to follow the setText() calls above, because the names copy the label text with its
    // current seconds.
    nameSteps(debounceLabel_, debounceDown_, debounceUp_);
    nameSteps(windowLabel_, windowDown_, windowUp_);
    debounceDown_->setEnabled(s.debounceSeconds > 0);
    debounceUp_->setEnabled(s.debounceSeconds < GeneralTabModel::debounceMax);
    windowDown_->setEnabled(s.duplicateWindowSeconds > 0);
    windowUp_->setEnabled(s.duplicateWindowSeconds < GeneralTabModel::duplicateWindowMax);

    launch_->setChecked(model_.launchAtLogin());
    loginError_->setText(model_.loginError());
    loginError_->setVisible(!model_.loginError().isEmpty());
    notifications_->setChecked(s.notifications);
    notifCaption_->setVisible(model_.notifDenied());
}

void GeneralTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Updates the page twice: launch at login at once, and the notification state when the service
    // answers.
    model_.refresh();
}

} // namespace larkspan
