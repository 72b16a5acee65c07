/*
 * Shows one installer status as a symbol, two texts and a choice of buttons, and runs the install
 * behind them. Every change goes the same way: a method updates status_, message_ or busy_, then
 * render() rewrites all the widgets from those three. The widget and its fields are touched on the
 * main thread only, so they need no lock; the worker gets copies of the service functions. Button
 * labels double as keys, tying the looks, the click handlers and the lookups together by their
 * text.
 */
#include "shell/stream_deck_section.h"

#include "platform/dispatch.h"
#include "platform/user_session.h"
#include "ui/brand.h"
#include "ui/symbols.h"
#include "ui/tinted_label.h"
#include "ui/typography.h"

#include <algorithm>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace larkspan {

namespace {

const QString getLabel = QStringLiteral("Get Stream Deck");
const QString recheckLabel = QStringLiteral("Recheck");

// Tells the buttons that start an install from the other two by exclusion, so a label added later
// counts as an install button unless it is named here.
bool isInstallButton(const QString& label)
{
    return label != getLabel && label != recheckLabel;
}

// Any name not listed, "secondary" among them, gets the secondary text colour. The colour is
// looked up afresh at each render, which lets it follow a palette change.
QColor colourOf(const QString& name)
{
    if (name == u"accent")
        return Brand::color(BrandRole::accent);
    if (name == u"green")
        return Typography::system(SystemColor::green);
    if (name == u"orange")
        return Typography::system(SystemColor::orange);
    return Typography::foreground(Foreground::secondary);
}

} // namespace

// Each label given here has to match, letter for letter, one the constructor makes a button for;
// render() only shows or hides existing buttons, so an unmatched label would simply not appear.
StreamDeckLook streamDeckLook(StreamDeckInstaller::Status status)
{
    using Status = StreamDeckInstaller::Status;
    switch (status) {
    case Status::streamDeckMissing:
        return { QStringLiteral("square.grid.3x3"), QStringLiteral("secondary"),
            QStringLiteral("Stream Deck"),
            QStringLiteral("No Stream Deck software found. Everything else works without it."),
            { getLabel, recheckLabel } };
    case Status::notInstalled:
        return { QStringLiteral("square.grid.3x3.fill"), QStringLiteral("accent"),
            QStringLiteral("Put messages on your Stream Deck"),
            QStringLiteral("One click installs the keys and restarts Stream Deck."),
            { QStringLiteral("Install keys") } };
    case Status::installed:
        return { QStringLiteral("checkmark.circle.fill"), QStringLiteral("green"),
            QStringLiteral("Stream Deck keys installed"),
            QStringLiteral("Send and Host-control keys live in the Larkspan category."),
            { QStringLiteral("Reinstall") } };
    case Status::outdated:
        return { QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), QStringLiteral("orange"),
            QStringLiteral("Stream Deck plugin update"),
            QStringLiteral(
                "This Larkspan ships a newer plugin. Updating restarts Stream Deck — keys blink for a "
                "few seconds."),
            { QStringLiteral("Update") } };
    }
    // Reached only by a value outside the enumerators; the empty look has no labels, so every
    // button is then hidden.
    return {};
}

StreamDeckSection::Services StreamDeckSection::defaultServices()
{
    Services s;
    s.status = [] { return StreamDeckInstaller::status(); };
    s.install = [] { return StreamDeckInstaller::install(true); };
    s.openHostPage
        = [] { platform::userSession().workspace().openUrl(QUrl(QString::fromLatin1(streamDeckHostPage))); };
    return s;
}

StreamDeckSection::StreamDeckSection(QWidget* parent)
    : StreamDeckSection(defaultServices(), parent)
{
}

StreamDeckSection::StreamDeckSection(Services services, QWidget* parent)
    : QWidget(parent)
    , services_(std::move(services))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    symbol_ = new QLabel(this);
    symbol_->setFixedSize(16, 16);
    title_ = new QLabel(this);
    title_->setFont(Typography::font(TextStyle::subheadline, QFont::DemiBold));
    row->addWidget(symbol_);
    row->addWidget(title_);
    row->addStretch();
    // All five buttons are made once and kept; a status picks among them. The order here is their
    // order in the row.
    for (const QString& label : { getLabel, recheckLabel, QStringLiteral("Install keys"),
             QStringLiteral("Reinstall"), QStringLiteral("Update") }) {
        auto* button = new QPushButton(label, this);
        button->setFont(Typography::font(TextStyle::callout));
        button->setObjectName(label);
        if (label == getLabel)
            connect(button, &QPushButton::clicked, this, [this] { services_.openHostPage(); });
        else if (label == recheckLabel)
            connect(button, &QPushButton::clicked, this, &StreamDeckSection::recheck);
        else
            connect(button, &QPushButton::clicked, this, &StreamDeckSection::install);
        buttons_ << button;
        row->addWidget(button);
        if (label == QLatin1String("Update")) {
            // A range of 0 to 0 makes Qt draw a busy bar without a percentage. It follows the last
            // button in the row, so it sits to the right of whichever install button is showing.
            progress_ = new QProgressBar(this);
            progress_->setRange(0, 0);
            progress_->setTextVisible(false);
            progress_->setFixedSize(48, 8);
            row->addWidget(progress_);
        }
    }
    column->addLayout(row);

    description_ = TintedLabel::caption({}, this);
    column->addWidget(description_);
    messageLabel_ = TintedLabel::caption({}, this);
    messageLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(messageLabel_);
    column->addStretch();

    // Comes after all the widgets exist, since render() writes to each of them without a null
    // check. The status is read right here, on the calling thread.
    status_ = services_.status();
    render();
}

// Leaves message_ and busy_ alone, so the last install's sentence stays on show and a running
// install stays marked as running.
void StreamDeckSection::recheck()
{
    status_ = services_.status();
    render();
}

void StreamDeckSection::install()
{
    if (busy_)
        return;
    // Set before the work is queued, so a second click finds it and returns. The old sentence is
    // cleared at the same time, which hides its label until the new result arrives.
    busy_ = true;
    message_.clear();
    render();
    // The section may be destroyed while the install runs. The worker therefore uses its own
    // copies of the two functions, and the guarded pointer is tested back on the main queue before
    // any member is touched.
    QPointer<StreamDeckSection> self(this);
    auto install = services_.install;
    auto status = services_.status;
    dispatch::global([self, install, status] {
        const auto result = install();
        dispatch::main().async([self, status, message = result.second] {
            if (!self)
                return;
            // The ok flag plays no part: the sentence shows either way, the status decides the look.
            self->message_ = message;
            // Read after the install has finished, so it reflects the outcome, and before
            // render(), which draws from it.
            self->status_ = status();
            self->busy_ = false;
            self->render();
        });
    });
}

QStringList StreamDeckSection::visibleButtons() const
{
    QStringList labels;
    for (QPushButton* button : buttons_) {
        // Asks whether the button itself was hidden, not whether it is on screen, so the answer is
        // right even before the window is shown.
        if (!button->isHidden())
            labels << button->text();
    }
    return labels;
}

// Finds hidden buttons too, and gives null for a label no button has.
QPushButton* StreamDeckSection::button(const QString& label) const
{
    for (QPushButton* button : buttons_) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

void StreamDeckSection::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    recheck();
}

void StreamDeckSection::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The symbol is a pixmap with its colour already painted in, so it has to be drawn again for a
    // new palette. The null test covers an event that comes before the constructor has made the
    // label.
    if (event->type() == QEvent::PaletteChange && symbol_)
        render();
}

void StreamDeckSection::render()
{
    const StreamDeckLook look = streamDeckLook(status_);
    // Drawn at twice the size at least, so it stays sharp on a scaled screen and in screenshots.
    symbol_->setPixmap(
        Symbols::pixmap(look.symbol, 16, std::max(2.0, devicePixelRatioF()), colourOf(look.colour)));
    title_->setText(look.title);
    description_->setText(look.description);
    messageLabel_->setText(message_);
    messageLabel_->setVisible(!message_.isEmpty());
    bool installShown = false;
    for (QPushButton* button : buttons_) {
        const bool shown = look.buttons.contains(button->text());
        button->setVisible(shown);
        if (isInstallButton(button->text())) {
            // Get Stream Deck and Recheck stay usable during an install; only the buttons that
            // would start another are disabled.
            button->setEnabled(!busy_);
            installShown = installShown || shown;
        }
    }
    // A recheck during an install can change which buttons show. If the status turns to
    // streamDeckMissing, no install button is left and the bar hides, though busy_ is still true.
    progress_->setVisible(busy_ && installShown);
    // Sent after every render, even when nothing differs from before. The one from the constructor
    // comes before a caller can connect to it.
    Q_EMIT changed();
}

} // namespace larkspan
