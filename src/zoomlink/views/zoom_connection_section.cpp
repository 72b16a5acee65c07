/*
 * Draws the connection's state and turns clicks and edits into calls. The constructor lays out the
 * fixed widgets once; after that a signal of the link or a palette change leads to rebuild(),
 * which takes a fresh state from model() and replaces the buttons. A click goes to zoom_, whose
 * signals bring control back to rebuild(). The checkbox and the message field take another path:
 * edits are written to the runner's store, and its settingsChanged returns through syncSettings().
 * Runner and link are held by reference and must outlive the section.
 */
#include "zoomlink/views/zoom_connection_section.h"

#include "engine/preset_store.h"
#include "runner/action_runner.h"
#include "ui/panel_labels.h"
#include "ui/prominent_button.h"
#include "ui/rounded_box.h"
#include "ui/symbols.h"
#include "ui/typography.h"
#include "zoomlink/views/people_section.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace larkspan {

ZoomConnectionSection::ZoomConnectionSection(ActionRunner& runner, ZoomLink& zoom, QWidget* parent)
    : PeopleSection(parent)
    , runner_(runner)
    , zoom_(zoom)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    heading_ = panelLabel(zoomConnection::header, Typography::font(TextStyle::headline),
        Typography::foreground(Foreground::primary));
    column->addWidget(heading_);

    auto* card = cardBox(8);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(8);
    auto* status = new QHBoxLayout;
    status->setSpacing(8);
    dot_ = new QLabel;
    dot_->setFixedSize(10, 10);
    status->addWidget(dot_, 0, Qt::AlignVCenter);
    summary_ = panelLabel(
        {}, Typography::font(TextStyle::body), Typography::foreground(Foreground::primary), { .wrap = true });
    QSizePolicy wrapping(QSizePolicy::Expanding, QSizePolicy::Preferred);
    wrapping.setHeightForWidth(true); // the summary wraps rather than being cut
    summary_->setSizePolicy(wrapping);
    status->addWidget(summary_, 1);
    status->addSpacing(8);
    // Stays empty here; rebuild() fills it, since the buttons depend on the state.
    buttonRow_ = new QHBoxLayout;
    buttonRow_->setSpacing(6);
    status->addLayout(buttonRow_);
    rows->addLayout(status);

    // One container for both settings, so a single setVisible() in rebuild() shows or hides them
    // together.
    settings_ = new QWidget;
    auto* settingRows = new QVBoxLayout(settings_);
    settingRows->setContentsMargins(0, 0, 0, 0);
    settingRows->setSpacing(8);
    autoAdmit_ = new QCheckBox(zoomConnection::autoAdmitTitle);
    autoAdmit_->setToolTip(zoomConnection::autoAdmitHelp);
    settingRows->addWidget(autoAdmit_);
    message_ = new QLineEdit;
    message_->setPlaceholderText(zoomConnection::messagePlaceholder);
    message_->setToolTip(zoomConnection::messageHelp);
    message_->setAccessibleName(zoomConnection::messagePlaceholder);
    settingRows->addWidget(message_);
    rows->addWidget(settings_);
    column->addWidget(card);

    footer_ = panelLabel({}, Typography::font(TextStyle::caption),
        Typography::foreground(Foreground::secondary), { .wrap = true });
    column->addWidget(footer_);

    // toggled also fires for setChecked() from code, which is why syncSettings() blocks it;
    // textEdited fires only for the user's typing, so setText() needs no such guard.
    connect(autoAdmit_, &QCheckBox::toggled, this, &ZoomConnectionSection::setAutoAdmit);
    connect(message_, &QLineEdit::textEdited, this, &ZoomConnectionSection::setMessage);
    connect(&runner_.store(), &PresetStore::settingsChanged, this, &ZoomConnectionSection::syncSettings);
    onZoomLinkChange(zoom_, this, [this] { rebuild(); });
    // Comes last because it writes to the widgets created above.
    rebuild();
}

ZoomConnectionState ZoomConnectionSection::model() const
{
    return zoomConnectionState(ZoomLinkInputs::of(zoom_));
}

QColor ZoomConnectionSection::dotColor(ConnectionDot dot)
{
    switch (dot) {
    case ConnectionDot::yellow:
        return Typography::system(SystemColor::yellow);
    case ConnectionDot::green:
        return Typography::system(SystemColor::green);
    case ConnectionDot::orange:
        return Typography::system(SystemColor::orange);
    case ConnectionDot::dim:
        break;
    }
    // Dim scales the alpha the secondary colour already has: 0.6 would become 0.33.
    QColor c = Typography::foreground(Foreground::secondary);
    c.setAlphaF(c.alphaF() * 0.55);
    return c;
}

// The dot is a pixmap with its colour painted in and the labels carry explicit palette colours, so
// neither follows a new appearance until rebuild() sets them again.
void ZoomConnectionSection::changeEvent(QEvent* event)
{
    PeopleSection::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

// Can run several times for one action, as signing out emits several signals in turn. While the
// state is not visible it returns early and leaves the widgets with their previous content.
void ZoomConnectionSection::rebuild()
{
    const ZoomConnectionState m = model();
    if (!m.visible) {
        announce(false);
        return;
    }

    dot_->setPixmap(Symbols::pixmap(QStringLiteral("circle.fill"), 8, 2.0, dotColor(m.dot)));
    summary_->setText(m.summary);
    footer_->setText(m.footer);
    for (QLabel* label : { heading_, summary_ }) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, Typography::foreground(Foreground::primary));
        label->setPalette(p);
    }
    QPalette fp = footer_->palette();
    fp.setColor(QPalette::WindowText, Typography::foreground(Foreground::secondary));
    footer_->setPalette(fp);

    // A button may be the sender of the click that led here: old ones go once it is over.
    for (QPushButton* b : buttons_) {
        b->hide();
        // Without a parent the button leaves the layout at once, so old and new buttons never
        // share the row while deletion is pending.
        b->setParent(nullptr);
        b->deleteLater();
    }
    // Keeps buttons() from handing out widgets that are about to be deleted.
    buttons_.clear();
    for (const ConnectionButtonState& spec : m.buttons) {
        auto* button = new QPushButton(spec.title);
        button->setDefault(spec.prominent);
        setProminent(button, spec.prominent);
        // The command is copied into the lambda because spec belongs to the local m, which is gone
        // by the time of a click.
        connect(button, &QPushButton::clicked, this, [this, command = spec.command] {
            using Command = ConnectionButtonState::Command;
            switch (command) {
            case Command::beginSignIn:
                zoom_.beginSignIn();
                break;
            case Command::cancelSignIn:
                zoom_.cancelSignIn();
                break;
            case Command::signOut:
                zoom_.signOut();
                break;
            case Command::retry:
                zoom_.retry();
                break;
            }
        });
        buttonRow_->addWidget(button);
        buttons_ << button;
    }
    settings_->setVisible(m.showSettings);
    syncSettings();
    announce(true);
}

// Copies the store into the widgets and writes only what differs. That ends the round trip after
// an edit, and it spares the message field a setText() that would move the cursor to the end while
// the user types.
void ZoomConnectionSection::syncSettings()
{
    const AppSettings& s = runner_.store().settings();
    if (autoAdmit_->isChecked() != s.autoAdmitPeople) {
        const QSignalBlocker quiet(autoAdmit_);
        autoAdmit_->setChecked(s.autoAdmitPeople);
    }
    if (message_->text() != s.waitingRoomMessage)
        message_->setText(s.waitingRoomMessage);
}

// Changes one field in a copy of the current settings, so the others are stored back as they were.
void ZoomConnectionSection::setAutoAdmit(bool on)
{
    AppSettings s = runner_.store().settings();
    s.autoAdmitPeople = on;
    runner_.store().setSettings(s);
    runner_.store().save();
}

// Runs for each edit of the text, so the store is saved while the user is still typing.
void ZoomConnectionSection::setMessage(const QString& text)
{
    AppSettings s = runner_.store().settings();
    s.waitingRoomMessage = text;
    runner_.store().setSettings(s);
    runner_.store().save();
}

} // namespace larkspan
