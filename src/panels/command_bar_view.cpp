/*
 * Puts the command bar's model on screen and turns input into model commands. Typing, buttons, row
 * clicks and monitored keys call the model, its changed() signal calls refresh(), and refresh()
 * writes the texts, rows and visibility from the model again. prepare() starts an opening, on a
 * summon or a show event, and then places the focus. restyle() builds the colours and the two
 * button styles and ends in refresh(), which picks between those styles.
 */
#include "panels/command_bar_view.h"

#include "engine/preset_store.h"
#include "panels/bar_row.h"
#include "panels/command_bar.h"
#include "runner/action_runner.h"
#include "ui/brand.h"
#include "ui/menu_bar_icon.h"
#include "ui/panel_labels.h"
#include "ui/typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace larkspan {

namespace {

constexpr int padding = 16;
constexpr int iconSize = 18;

} // namespace

CommandBarView::CommandBarView(
    ActionRunner& runner, CommandBarEvents& state, CommandBarEffects effects, QWidget* parent)
    : HUDBackground(parent)
    , model_(runner, std::move(effects), this)
    , icon_(new QLabel(this))
    , field_(new QLineEdit(this))
    , emptyBox_(new QWidget(this))
    , emptyText_(new QLabel(emptyBox_))
    , openVault_(new QPushButton(QStringLiteral("Open Vault"), emptyBox_))
    , setUp_(new QPushButton(QStringLiteral("Set up AI Producer"), emptyBox_))
    , results_(new QWidget(this))
    , resultsLayout_(new QVBoxLayout(results_))
    , caption_(new QLabel(this))
{
    setObjectName(QStringLiteral("commandBarView"));
    setFixedWidth(width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    icon_->setFixedSize(iconSize, iconSize);
    header->addWidget(icon_);

    field_->setObjectName(QStringLiteral("commandBarField"));
    field_->setFrame(false);
    field_->setFont(Typography::font(TextStyle::title3));
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    header->addWidget(field_, 1);

    auto* empty = new QHBoxLayout(emptyBox_);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(8);
    emptyText_->setFont(Typography::font(TextStyle::title3));
    empty->addWidget(emptyText_);
    empty->addStretch(1);
    empty->addWidget(openVault_);
    empty->addWidget(setUp_);
    // The field and this box share the header with the same stretch; refresh() shows one and hides
    // the other, so either fills the space beside the icon.
    header->addWidget(emptyBox_, 1);
    layout->addLayout(header);

    resultsLayout_->setContentsMargins(0, 2, 0, 0);
    resultsLayout_->setSpacing(2);
    layout->addWidget(results_);

    caption_->setFont(Typography::font(TextStyle::caption2));
    caption_->setTextFormat(Qt::PlainText);
    // Whole, on a second line where a large desktop font needs it: the keys it names are the
    // bar's only instructions.
    caption_->setWordWrap(true);
    layout->addWidget(caption_);

    connect(&model_, &CommandBarModel::changed, this, &CommandBarView::refresh);
    // Every keystroke searches; the view is brought up to date once for the text and its results.
    connect(field_, &QLineEdit::textEdited, &model_, &CommandBarModel::type);
    connect(field_, &QLineEdit::returnPressed, &model_, &CommandBarModel::submit);
    connect(openVault_, &QPushButton::clicked, this, [this] { model_.openSettings(SettingsTabTag::vault); });
    connect(setUp_, &QPushButton::clicked, this, [this] { model_.openSettings(SettingsTabTag::producer); });
    connect(&state, &CommandBarEvents::summonedChanged, this, &CommandBarView::prepare);
    // Clearing on dismissal goes straight to the model; its changed() then empties the field and
    // the rows here.
    connect(&state, &CommandBarEvents::dismissedChanged, &model_, &CommandBarModel::clear);
    connect(&state, &CommandBarEvents::keys, this, [this](BarKey key) {
        switch (key) {
        case BarKey::up:
            model_.up();
            break;
        case BarKey::down:
            model_.down();
            break;
        case BarKey::askProducer:
            model_.askProducer();
            break;
        }
    });
    // A change of readiness or of the hotkey reaches the texts while the bar is open.
    connect(&runner.store(), &PresetStore::settingsChanged, this, &CommandBarView::refresh);

    // restyle() comes first because refresh() needs the button styles it builds. model_.prepare()
    // then fills the index; the focus is left to the view's own prepare(), which runs on showing.
    restyle();
    model_.prepare();
}

QList<BarRow*> CommandBarView::rows() const
{
    return rows_;
}

void CommandBarView::prepare()
{
    // The model goes first: its index helps decide whether there is a default button, and its
    // change refreshes which of field and button is visible. A hidden widget would not take the
    // focus.
    model_.prepare();
    if (QPushButton* button = defaultButton())
        button->setFocus();
    else
        field_->setFocus();
}

void CommandBarView::showEvent(QShowEvent* event)
{
    HUDBackground::showEvent(event);
    prepare();
}

// Null while the field shows; callers use that as the test for the empty state.
QPushButton* CommandBarView::defaultButton() const
{
    const auto empty = model_.emptyState();
    if (!empty)
        return nullptr;
    return empty->offersSetup ? setUp_ : openVault_;
}

// Escape counts only without modifiers. For Return the keypad flag is masked out, because Enter on
// the number pad carries it; Shift+Return still goes to the base class.
void CommandBarView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CommandBar::hide();
        return;
    }
    // The empty state's default button answers Return wherever the focus is.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (QPushButton* button = defaultButton()) {
            button->click();
            return;
        }
    }
    HUDBackground::keyPressEvent(event);
}

// The colours are worked out from the palette and stored in a pixmap and style sheets, which do
// not follow a palette change by themselves.
void CommandBarView::changeEvent(QEvent* event)
{
    HUDBackground::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        restyle();
}

void CommandBarView::restyle()
{
    const bool dark = Brand::isDark(palette());
    const QColor accent = Brand::color(BrandRole::accent, dark);
    const QColor primary = Typography::foreground(Foreground::primary, palette());
    const QColor secondary = Typography::foreground(Foreground::secondary, palette());
    icon_->setPixmap(MenuBarIcon::pixmap(iconSize, devicePixelRatioF(), accent));

    QPalette fieldPalette = field_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, primary);
    fieldPalette.setColor(QPalette::PlaceholderText, Typography::foreground(Foreground::tertiary, palette()));
    fieldPalette.setColor(QPalette::Highlight, accent);
    field_->setPalette(fieldPalette);

    setLabelColor(emptyText_, primary);
    setLabelColor(caption_, secondary);

    // The size is filled in before the colour rules are added: each .arg() below binds to its own
    // literal only, so %1 there starts again at the first colour.
    const QString common
        = QStringLiteral("QPushButton { border-radius: 6px; padding: 4px 12px; font-size: %1px; }")
              .arg(Typography::pixelSize(TextStyle::body));
    ordinaryStyle_ = common
        + QStringLiteral("QPushButton { background: %1; color: %2; border: 1px solid %3; }"
                         "QPushButton:hover { background: %4; }")
              .arg(cssColor(Brand::color(BrandRole::cardFill, dark)), cssColor(primary),
                  cssColor(Typography::foreground(Foreground::quaternary, palette())),
                  cssColor(Brand::color(BrandRole::hoverFill, dark)));
    prominentStyle_ = common
        + QStringLiteral("QPushButton { background: %1; color: %3; border: 1px solid %1; }"
                         "QPushButton:hover { background: %2; }")
              .arg(cssColor(accent), cssColor(accent.lighter(108)), cssColor(Brand::textOn(accent)));
    // This button is prominent whenever it shows, so its style depends on the palette alone; "Open
    // Vault" changes roles and gets its style in refresh().
    setUp_->setStyleSheet(prominentStyle_);
    refresh();
}

void CommandBarView::refresh()
{
    const auto empty = model_.emptyState();
    field_->setVisible(!empty);
    emptyBox_->setVisible(empty.has_value());
    if (empty) {
        emptyText_->setText(empty->text);
        setUp_->setVisible(empty->offersSetup);
        // The default button is the prominent one: "Open Vault" only when it stands alone.
        const QString& style = empty->offersSetup ? ordinaryStyle_ : prominentStyle_;
        // Compared first because setting a style sheet makes Qt style the button again, and
        // refresh() runs on each model or settings change.
        if (openVault_->styleSheet() != style)
            openVault_->setStyleSheet(style);
    }
    field_->setPlaceholderText(model_.placeholder());
    if (field_->accessibleName() != model_.placeholder())
        field_->setAccessibleName(model_.placeholder());
    // Written only when they differ, as after a clear: setText() moves the cursor to the end and
    // drops the undo history, which would disturb typing in the middle of the text. type() has
    // already stored what was typed, so the two match then.
    if (field_->text() != model_.text()) {
        const QSignalBlocker block(field_);
        field_->setText(model_.text());
    }

    const QList<commandBarLogic::Row> rows = model_.rows();
    syncRows(rows);
    results_->setVisible(!rows.isEmpty());

    caption_->setText(model_.caption());
}

// Widgets are reused by position: with four on screen and two rows wanted, the last two are
// deleted and the first two get new contents. Afterwards rows_[i] shows rows[i].
void CommandBarView::syncRows(const QList<commandBarLogic::Row>& rows)
{
    while (rows_.size() > rows.size())
        delete rows_.takeLast();
    for (int i = 0; i < rows.size(); ++i) {
        if (i < rows_.size()) {
            rows_[i]->setRow(rows[i]);
            continue;
        }
        auto* row = new BarRow(rows[i], results_);
        connect(row, &BarRow::clicked, this, [this, row] {
            // The row is read at click time, since setRow() may have given the widget other
            // contents after this connection was made.
            if (row->row().isProducer())
                model_.askProducer();
            else
                model_.sendRow(row->row().id);
        });
        resultsLayout_->addWidget(row);
        rows_.append(row);
    }
}

} // namespace larkspan
