/*
 * Builds the Quick Panel settings tab and keeps its controls in step with model_. User input flows
 * from a control through a connected lambda into the model; the model's signals flow back through
 * syncItems() and syncSettings(), which write the controls, with signals blocked where a write
 * would count as input. Item rows are not made in the constructor but when itemsChanged arrives,
 * and they are rebuilt only if the items or their order differ. Each of the three sync methods
 * ends in syncHotkeyOffer(), which must have the last word on the recorders for global shortcuts.
 */
#include "shell/quick_panel_tab.h"

#include "engine/preset_store.h"
#include "panels/shortcut_recorder.h"
#include "runner/action_runner.h"
#include "ui/brand.h"
#include "ui/desktop_offers.h"
#include "ui/edit_button.h"
#include "ui/eliding_label.h"
#include "ui/focus_ring.h"
#include "ui/panel_labels.h"
#include "ui/symbols.h"
#include "ui/tinted_label.h"
#include "ui/typography.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace larkspan {

namespace {

// Design widths in pixels, not used as they are: they pass through columnWidth() or
// recorderWidth() first. Header cells and row cells must take theirs by the same route, or the
// columns drift apart.
const int showWidth = 34;
const int panelKeyWidth = 84;
const int globalWidth = 116;
const int orderWidth = 52;
const int hotkeyWidth = 90;

// A column's width: the design's for a 13 px body, wider in proportion at a larger desktop font,
// so the header's words and the recorders' combinations fit (the buttons inside keep their size).
int columnWidth(int design)
{
    // The design width is also the minimum. At a font 1.5 times the design's, 34 becomes 51; at
    // 0.8 times it would be 27, so 34 stays.
    return std::max(design, qRound(Typography::scaled(design)));
}

// A recorder's width: its column's, or more where a combination it accepts would not fit whole.
int recorderWidth(int design, const ShortcutRecorder::Options& options)
{
    // With a column of 84 and a widest text of 97 the recorder gets 97; with a widest text of 60
    // it keeps 84.
    return std::max(columnWidth(design), ShortcutRecorder::widestTextWidth(options));
}

ShortcutRecorder::Options recorderOptions(
    bool requireModifiers, const QString& placeholder, ViewScheduler scheduler)
{
    ShortcutRecorder::Options options;
    options.requireModifiers = requireModifiers;
    options.placeholder = placeholder;
    options.scheduler = std::move(scheduler);
    return options;
}

// Shared by the width calculation and the recorders themselves, because the placeholder is one of
// the texts that must fit.
const QString itemPanelKeyPlaceholder = QStringLiteral("—");
const QString itemShortcutPlaceholder = QStringLiteral("none");

// The table's two recorder columns, each wide enough for whatever its recorders show.
int panelKeyColumn()
{
    // These options must match the ones makeRow() gives the panel-key recorders, or the width is
    // worked out for other texts than they show.
    return recorderWidth(panelKeyWidth, { false, itemPanelKeyPlaceholder });
}

int globalColumn()
{
    // The same for the global shortcuts: true means modifiers are required, as in makeRow().
    return recorderWidth(globalWidth, { true, itemShortcutPlaceholder });
}

// Room at the sides of the table for the focus ring of the first and last columns.
constexpr int ringRoom = FocusRing::gap + FocusRing::stroke;

// How many rows the table shows whole before it scrolls, and its least height.
constexpr int rowsShownWhole = 5;
// Also the table's height before there are rows, and the floor when one or two low rows would need
// less.
constexpr int rowsMinimumHeight = 90;

// A command to bind in the desktop's keyboard settings, shown where a recorder would be.
QLabel* commandLabel(const QString& command, QWidget* parent)
{
    auto* label = new QLabel(command, parent);
    // The command is shown character by character; the label would otherwise guess whether the
    // text is rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::monospaced(TextStyle::caption));
    // Lets the user copy the command into the desktop's settings instead of typing it.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setToolTip(QStringLiteral("Bind this command to a key in your desktop's keyboard settings"));
    label->setAccessibleName(command);
    // Reads the tooltip back, so it has to follow setToolTip().
    label->setAccessibleDescription(label->toolTip());
    // Starts hidden; syncHotkeyOffer() decides whether the label or the recorder beside it shows.
    label->hide();
    return label;
}

} // namespace

QuickPanelTab::QuickPanelTab(ActionRunner& runner, QWidget* parent)
    : QuickPanelTab(runner, Services {}, parent)
{
}

// The controls are all created before the first sync, since syncSettings() and the
// syncHotkeyOffer() behind it write to them without null checks. Creation order is also Qt's
// default Tab order, which is why rows made later need theirs set by hand.
QuickPanelTab::QuickPanelTab(ActionRunner& runner, Services services, QWidget* parent)
    : QWidget(parent)
    , model_(runner, services.model)
    , scheduler_(services.scheduler)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    column->addWidget(buildHotkeyRows());
    recorderHint_ = TintedLabel::caption(
        QStringLiteral("Click a box and press keys — Delete resets the default."), this);
    column->addWidget(recorderHint_);
    column->addWidget(dividerLine(this));

    auto* styleRow = new QHBoxLayout;
    styleRow->setSpacing(10);
    auto* styleLabel = new QLabel(QStringLiteral("Panel style"), this);
    style_ = new QComboBox(this);
    // syncSettings() selects by position, 0 for edge and 1 for floating, so this order must stay
    // in line with it. The data string, not the visible text, is what gets stored.
    style_->addItem(QStringLiteral("Right edge — compact, floats above the meeting"), QStringLiteral("edge"));
    style_->addItem(
        QStringLiteral("Floating — roomier, closes after each action"), QStringLiteral("floating"));
    styleLabel->setBuddy(style_);
    styleRow->addWidget(styleLabel);
    styleRow->addWidget(style_, 1);
    column->addLayout(styleRow);
    // `activated` comes only from a choice by the user, not from setCurrentIndex().
    connect(style_, &QComboBox::activated, this,
        [this](int index) { model_.setPanelStyle(style_->itemData(index).toString()); });

    surface_ = new QCheckBox(QStringLiteral("Show the panel when your producer replies"), this);
    surface_->setToolTip(
        QStringLiteral("A reply you never see is the same as no reply. The panel appears without "
                       "taking focus from the meeting."));
    // `toggled` also comes from setChecked() in code, so syncSettings() has to block it.
    connect(surface_, &QCheckBox::toggled, this, [this](bool on) { model_.setSurfaceOnArrival(on); });
    column->addWidget(surface_);

    // The stretch gives the table the spare height of the tab; the parts above and below keep
    // their own.
    column->addWidget(buildTable(), 1);

    conflictsRow_ = new QWidget(this);
    auto* conflicts = new QHBoxLayout(conflictsRow_);
    conflicts->setContentsMargins(0, 0, 0, 0);
    conflicts->setSpacing(4);
    conflicts->addWidget(
        symbolLabel(QStringLiteral("exclamationmark.triangle.fill"), 11, Brand::color(BrandRole::warnText)),
        0, Qt::AlignTop);
    conflictsText_ = new QLabel(conflictsRow_);
    conflictsText_->setFont(Typography::font(TextStyle::caption));
    conflictsText_->setWordWrap(true);
    conflicts->addWidget(conflictsText_, 1);
    column->addWidget(conflictsRow_);

    column->addWidget(dividerLine(this));
    column->addWidget(buildRadarSection());
    column->addWidget(dividerLine(this));
    streamDeck_ = new StreamDeckSection(services.streamDeck, this);
    column->addWidget(streamDeck_);

    connect(&model_, &QuickPanelTabModel::itemsChanged, this, &QuickPanelTab::syncItems);
    connect(&model_, &QuickPanelTabModel::settingsChanged, this, &QuickPanelTab::syncSettings);
    // The connection is kept so that the destructor can cut it before the child widgets go.
    conflictsWatch_
        = connect(&runner, &ActionRunner::hotkeyConflictsChanged, this, &QuickPanelTab::syncConflicts);
    // Fills the controls once from the present state, as the signals connected above report only
    // later changes. syncConflicts() also decides whether the warning row starts out visible.
    syncSettings();
    syncConflicts();
}

QuickPanelTab::~QuickPanelTab()
{
    // Closing hides the recorders, which hand the hotkeys back; the runner's answer must not reach
    // this tab, whose rows are gone by then.
    disconnect(conflictsWatch_);
}

// Makes the recorders for the two shortcuts above the table. The caller still has to add the
// purpose, the availability check and the handler for `written`.
ShortcutRecorder* QuickPanelTab::makeRecorder(bool requireModifiers, const QString& placeholder, int width)
{
    const ShortcutRecorder::Options options = recorderOptions(requireModifiers, placeholder, scheduler_);
    auto* recorder = new ShortcutRecorder(options, this);
    recorder->setFixedWidth(recorderWidth(width, options));
    // Our own grabs would swallow a combination we hold before it reached the recorder.
    connect(recorder, &ShortcutRecorder::recordingChanged, this, [this](bool recording) {
        // Only the start is passed on. A recording ends either in `written`, where the handler
        // stores the shortcut, or in stoppedWithoutWrite, so acting on `false` as well would
        // report the end twice.
        if (recording)
            model_.recordingStarted();
    });
    connect(recorder, &ShortcutRecorder::stoppedWithoutWrite, this,
        [this] { model_.recordingEndedWithoutWrite(); });
    return recorder;
}

// Each row holds both a recorder and a command label at its right end, of which syncHotkeyOffer()
// shows one. That way the desktop's answer can change while the tab is open without rebuilding the
// rows.
QWidget* QuickPanelTab::buildHotkeyRows()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* panelRow = new QHBoxLayout;
    panelRow->setSpacing(10);
    globalSwitch_ = new QCheckBox(QStringLiteral("Summon the panel from anywhere"), box);
    connect(globalSwitch_, &QCheckBox::toggled, this, [this](bool on) { model_.setGlobalHotkeyEnabled(on); });
    panelRecorder_ = makeRecorder(true, QStringLiteral("—"), hotkeyWidth);
    panelRecorder_->setPurpose(QStringLiteral("Shortcut that summons the panel"));
    // The recorder asks the model about a candidate combination; the tab itself keeps no list of
    // taken ones. The producer shortcut below has its own check.
    panelRecorder_->setAvailability([this](const QString& key, const QList<ShortcutModifier>& mods) {
        return model_.panelHotkeyAvailable(key, mods);
    });
    connect(panelRecorder_, &ShortcutRecorder::written, this,
        [this](const RecordedShortcut& shortcut) { model_.writePanelHotkey(shortcut); });
    panelCommand_ = commandLabel(desktopCommand::panel, box);
    panelRow->addWidget(globalSwitch_);
    panelRow->addStretch();
    panelRow->addWidget(panelRecorder_);
    panelRow->addWidget(panelCommand_);
    column->addLayout(panelRow);

    auto* barRow = new QHBoxLayout;
    barRow->setSpacing(10);
    barRecorder_ = makeRecorder(true, QStringLiteral("—"), hotkeyWidth);
    barRecorder_->setPurpose(QStringLiteral("Shortcut to ask your AI producer"));
    barRecorder_->setAvailability([this](const QString& key, const QList<ShortcutModifier>& mods) {
        return model_.barHotkeyAvailable(key, mods);
    });
    connect(barRecorder_, &ShortcutRecorder::written, this,
        [this](const RecordedShortcut& shortcut) { model_.writeBarHotkey(shortcut); });
    barCommand_ = commandLabel(desktopCommand::ask, box);
    barRow->addWidget(new QLabel(QStringLiteral("Ask your AI producer"), box));
    barRow->addStretch();
    barRow->addWidget(barRecorder_);
    barRow->addWidget(barCommand_);
    column->addLayout(barRow);
    return box;
}

// Header and rows are separate widgets with separate layouts. The columns agree because both use
// the same width functions, the same 8 px spacing and the same side margins; change these in
// makeRow() as well.
QWidget* QuickPanelTab::buildTable()
{
    auto* table = new QWidget(this);
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header stays put above the scrolling rows.
    auto* header = new QWidget(table);
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::Window);
    auto* cells = new QHBoxLayout(header);
    cells->setContentsMargins(ringRoom, 2, ringRoom, 2);
    cells->setSpacing(8);
    // A width of 0 means no fixed width. The Item cell uses it, and its stretch of 1 then takes
    // what the fixed columns leave.
    const auto cell = [header](const QString& text, int width, Qt::Alignment alignment, const QString& tip) {
        auto* label = new TintedLabel(text, TextStyle::caption2, Foreground::secondary, header);
        label->setAlignment(alignment | Qt::AlignVCenter);
        if (width > 0)
            label->setFixedWidth(width);
        label->setToolTip(tip);
        return label;
    };
    cells->addWidget(cell(QStringLiteral("Show"), columnWidth(showWidth), Qt::AlignLeft, {}));
    cells->addWidget(cell(QStringLiteral("Item"), 0, Qt::AlignLeft, {}), 1);
    cells->addWidget(cell(QStringLiteral("Panel key"), panelKeyColumn(), Qt::AlignHCenter,
        QStringLiteral("A bare key that fires while the panel is open")));
    cells->addWidget(cell(QStringLiteral("Global shortcut"), globalColumn(), Qt::AlignHCenter,
        QStringLiteral("Works anywhere — must include Ctrl, Alt, Super, or Shift")));
    cells->addWidget(cell(QStringLiteral("Order"), columnWidth(orderWidth), Qt::AlignHCenter, {}));
    column->addWidget(header);

    auto* scroll = new QScrollArea(table);
    rowsScroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Rows never scroll sideways: the item label gives way instead and is cut short.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always shown, so the rows' width does not jump when the table gets long enough to scroll.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* body = new QWidget(scroll);
    rowsLayout_ = new QVBoxLayout(body);
    rowsLayout_->setContentsMargins(0, 0, 0, 0);
    rowsLayout_->setSpacing(4);
    // Stays behind the rows, which are inserted in front of it, and keeps a short list at the top
    // instead of spread over the height.
    rowsLayout_->addStretch();
    scroll->setWidget(body);
    // A starting value; syncItems() raises it once it knows how high a row is.
    scroll->setMinimumHeight(rowsMinimumHeight);
    column->addWidget(scroll, 1);
    return table;
}

QWidget* QuickPanelTab::buildRadarSection()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    radar_ = new QCheckBox(QStringLiteral("Watch the chat for questions"), box);
    connect(radar_, &QCheckBox::toggled, this, [this](bool on) { model_.setQuestionRadar(on); });
    column->addWidget(radar_);
    column->addWidget(
        TintedLabel::caption(QStringLiteral("Watches the open Zoom chat and surfaces questions in the "
                                            "Quick Panel. All on this computer — nothing kept after quit."),
            box));
    return box;
}

// The handlers capture `index` by value, so a row is right only while its item stays at that
// position. syncItems() keeps this true by rebuilding the rows whenever the order of ids differs.
// Values that change without a rebuild, such as the label, the check mark and the shortcuts, are
// left empty here and filled in by syncItems().
QuickPanelTab::Row QuickPanelTab::makeRow(int index)
{
    const QuickItem& item = model_.items()[index];
    Row row;
    row.id = item.id;
    // Has no parent yet; inserting it into rowsLayout_ gives it one.
    row.widget = new QWidget;
    auto* cells = new QHBoxLayout(row.widget);
    // Leaves room on all four sides, as the scroll area would clip a focus ring drawn at the edge
    // of the row.
    cells->setContentsMargins(ringRoom, ringRoom, ringRoom, ringRoom);
    cells->setSpacing(8);

    row.show = new QCheckBox(row.widget);
    row.show->setFixedWidth(columnWidth(showWidth));
    row.show->setToolTip(QStringLiteral("Show in the Quick Panel"));
    connect(
        row.show, &QCheckBox::toggled, this, [this, index](bool on) { model_.setItemVisible(index, on); });
    cells->addWidget(row.show);

    auto* itemCell = new QWidget(row.widget);
    auto* itemLayout = new QHBoxLayout(itemCell);
    itemLayout->setContentsMargins(0, 0, 0, 0);
    itemLayout->setSpacing(4);
    // A long label is cut with "…" so the key, shortcut and order columns stay in view.
    row.label = new ElidingLabel({}, TextStyle::body, Foreground::primary, itemCell);
    itemLayout->addWidget(row.label);
    if (item.kind() == QuickItem::Kind::hostAction) {
        auto* control = symbolLabel(
            QStringLiteral("slider.horizontal.3"), 10, Typography::foreground(Foreground::secondary));
        control->setToolTip(QStringLiteral("Host control"));
        itemLayout->addWidget(control);
    }
    itemLayout->addStretch();
    cells->addWidget(itemCell, 1);

    // Made here and not by makeRecorder(), so that it belongs to the row widget and goes away with
    // it, and so that its width is the column's, shared with the header.
    row.panelKey
        = new ShortcutRecorder(recorderOptions(false, itemPanelKeyPlaceholder, scheduler_), row.widget);
    row.panelKey->setFixedWidth(panelKeyColumn());
    // The modifiers are ignored because a panel key is a bare key; for the same reason the handler
    // below stores only `key`.
    row.panelKey->setAvailability([this, index](const QString& key, const QList<ShortcutModifier>&) {
        return model_.panelKeyAvailable(index, key);
    });
    connect(row.panelKey, &ShortcutRecorder::written, this,
        [this, index](const RecordedShortcut& shortcut) { model_.setItemPanelKey(index, shortcut.key); });
    cells->addWidget(row.panelKey);

    row.global = new ShortcutRecorder(recorderOptions(true, itemShortcutPlaceholder, scheduler_), row.widget);
    row.global->setFixedWidth(globalColumn());
    row.global->setAvailability([this, index](const QString& key, const QList<ShortcutModifier>& mods) {
        return model_.itemShortcutAvailable(index, key, mods);
    });
    connect(row.global, &ShortcutRecorder::written, this,
        [this, index](const RecordedShortcut& shortcut) { model_.setItemShortcut(index, shortcut); });
    cells->addWidget(row.global);
    // The same start and stop reports as in makeRecorder(); a row recorder without them would
    // leave held combinations grabbed while the user tries to record one.
    for (ShortcutRecorder* recorder : { row.panelKey, row.global }) {
        connect(recorder, &ShortcutRecorder::recordingChanged, this, [this](bool recording) {
            if (recording)
                model_.recordingStarted();
        });
        connect(recorder, &ShortcutRecorder::stoppedWithoutWrite, this,
            [this] { model_.recordingEndedWithoutWrite(); });
    }

    auto* order = new QWidget(row.widget);
    order->setFixedWidth(columnWidth(orderWidth));
    auto* buttons = new QHBoxLayout(order);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    const QString label = model_.label(index);
    auto* up = new EditButton(
        QStringLiteral("chevron.up"), QStringLiteral("Move ") + label + QStringLiteral(" up"), order, 24, 20);
    auto* down = new EditButton(QStringLiteral("chevron.down"),
        QStringLiteral("Move ") + label + QStringLiteral(" down"), order, 24, 20);
    // The index is not checked here: syncItems() disables the up button of the first row and the
    // down button of the last.
    connect(up, &EditButton::clicked, this, [this, index] { model_.move(index, -1); });
    connect(down, &EditButton::clicked, this, [this, index] { model_.move(index, 1); });
    buttons->addWidget(up);
    buttons->addWidget(down);
    row.up = up;
    row.down = down;
    cells->addWidget(order);
    return row;
}

// Works in two stages: rebuild the rows if the list of ids differs, then refresh the values of
// every row. Ticking a check box keeps the ids, so the widgets and the keyboard focus stay. Going
// from ids A, B to B, A has the same count but still rebuilds, because the handlers are tied to
// positions.
void QuickPanelTab::syncItems()
{
    const QList<QuickItem>& items = model_.items();
    // Compared first, so the loop indexes rows_ only when both lists are equally long.
    bool sameRows = rows_.size() == items.size();
    for (int i = 0; sameRows && i < items.size(); ++i)
        sameRows = rows_[i].id == items[i].id;
    if (!sameRows) {
        // The row whose button or recorder caused this may still be on the stack.
        for (const Row& row : std::as_const(rows_)) {
            // Hiding takes effect at once, while the deletion waits for the event loop. Until then
            // the old widgets are still in the layout, without taking up room.
            row.widget->hide();
            row.widget->deleteLater();
        }
        rows_.clear();
        for (int i = 0; i < items.size(); ++i) {
            rows_ << makeRow(i);
            // Inserting at `i` puts the new rows in order ahead of the old hidden ones and the
            // closing stretch.
            rowsLayout_->insertWidget(i, rows_.last().widget);
        }
        // A few whole rows show before the table scrolls, at whatever font: the page scrolls
        // around a taller table, and a table two rows high at a large font hides the rest.
        if (!rows_.isEmpty()) {
            // With a row 40 high and 4 of spacing, eight rows give 5 × 44 = 220 and three give
            // 132. A single row would give 44, so the minimum of 90 applies.
            const int shown = std::min(int(rows_.size()), rowsShownWhole);
            const int rowHeight = rows_.first().widget->sizeHint().height() + rowsLayout_->spacing();
            rowsScroll_->setMinimumHeight(std::max(rowsMinimumHeight, shown * rowHeight));
        }
        // Rows are made after the controls below the table: Tab reaches them where they stand,
        // between the switch above the table and the radar section under it.
        QWidget* previous = surface_;
        for (const Row& row : std::as_const(rows_)) {
            for (QWidget* stop : { static_cast<QWidget*>(row.show), static_cast<QWidget*>(row.panelKey),
                     static_cast<QWidget*>(row.global), row.up, row.down }) {
                // Each call places `stop` directly after `previous`, which makes a chain: the
                // producer-reply switch, then the first row's check box, panel key, global
                // shortcut, up and down, then the second row's check box, and so on.
                setTabOrder(previous, stop);
                previous = stop;
            }
        }
    }
    for (int i = 0; i < items.size(); ++i) {
        const QuickItem& item = items[i];
        Row& row = rows_[i];
        const QString label = model_.label(i);
        {
            // setChecked() emits `toggled`, which would send the value straight back to the model
            // as if the user had clicked. The braces end the block before the rest of the row is
            // filled in.
            const QSignalBlocker block(row.show);
            row.show->setChecked(item.visible);
        }
        row.show->setAccessibleName(QStringLiteral("Show ") + label + QStringLiteral(" in the Quick Panel"));
        row.panelKey->setPurpose(QStringLiteral("Panel key for ") + label);
        row.global->setPurpose(QStringLiteral("Global shortcut for ") + label);
        row.label->setFullText(label);
        row.label->setLevel(item.visible ? Foreground::primary : Foreground::secondary);
        // The empty modifier list matches a panel key being a bare key.
        row.panelKey->setShortcut(item.panelKey, {});
        row.global->setShortcut(item.globalKey, item.globalModifiers);
        // With three items, row 0 can't go up, and row 2 can't go down since 2 + 1 is not less
        // than 3.
        row.up->setEnabled(i > 0);
        row.down->setEnabled(i + 1 < items.size());
    }
    // Has to follow the loop, which has just put the stored combinations into the global
    // recorders; without global hotkeys they must be emptied again.
    syncHotkeyOffer();
}

// Asks for the desktop's offer afresh on every call and can switch in both directions, so calling
// it too often does no harm.
void QuickPanelTab::syncHotkeyOffer()
{
    // Without global hotkeys a combination shown in a recorder would read as bound: the
    // commands to bind in the desktop's keyboard settings show instead.
    const bool offered = DesktopOffers::of(model_.runner()).globalHotkeys;
    panelRecorder_->setVisible(offered);
    barRecorder_->setVisible(offered);
    panelCommand_->setVisible(!offered);
    barCommand_->setVisible(!offered);
    // The hint is about the two recorders, which the commands replace here.
    recorderHint_->setVisible(offered);
    const QList<QuickItem>& items = model_.items();
    // Checked against both lists because this also runs from settings and conflict updates, when
    // the rows may not be made yet or may lag behind the items.
    for (int i = 0; i < rows_.size() && i < items.size(); ++i) {
        ShortcutRecorder* global = rows_[i].global;
        global->setEnabled(offered);
        if (offered) {
            // Put back here because an earlier call without the offer may have emptied the
            // recorder.
            global->setShortcut(items[i].globalKey, items[i].globalModifiers);
            global->setToolTip({});
        } else {
            // Empties what the recorder displays; the item's own combination is still read from
            // the model when the offer returns.
            global->setShortcut({}, {});
            global->setToolTip(QStringLiteral("Bind ") + desktopCommand::forItem(items[i])
                + QStringLiteral(" in your desktop's keyboard settings"));
        }
    }
}

// Copies the settings into the controls above and below the table; the rows belong to syncItems().
void QuickPanelTab::syncSettings()
{
    const AppSettings& s = model_.settings();
    {
        // Covers the writes in this block only. Without it each write would call a model setter
        // from inside the model's own settingsChanged signal.
        const QSignalBlocker a(globalSwitch_), b(style_), c(surface_), d(radar_);
        globalSwitch_->setChecked(s.globalHotkeyEnabled);
        // A stored style other than "floating" falls back to index 0, the right edge.
        style_->setCurrentIndex(s.quickPanelStyle == u"floating" ? 1 : 0);
        surface_->setChecked(s.surfaceOnArrival);
        radar_->setChecked(s.questionRadar);
    }
    panelRecorder_->setShortcut(s.panelHotkeyKey, s.panelHotkeyMods);
    // With the switch off the combination stays readable but can't be changed. The producer
    // shortcut below does not depend on this switch.
    panelRecorder_->setEnabled(s.globalHotkeyEnabled);
    barRecorder_->setShortcut(s.barHotkeyKey, s.barHotkeyMods);
    syncHotkeyOffer();
}

// Runs on the runner's signal and once from the constructor. An empty text hides the whole row, so
// the warning symbol does not stand alone.
void QuickPanelTab::syncConflicts()
{
    const QString text
        = conflictsText(model_.runner().hotkeyConflicts(), model_.runner().hotkeysUnavailable());
    conflictsText_->setText(text);
    // Changes one role in a copy of the label's palette, so its other colours stay as they were.
    QPalette p = conflictsText_->palette();
    p.setColor(QPalette::WindowText, Brand::color(BrandRole::warnText));
    conflictsText_->setPalette(p);
    conflictsRow_->setVisible(!text.isEmpty());
    // The same signal can bring the desktop's late answer about global hotkeys, so the choice
    // between recorders and commands is made again here.
    syncHotkeyOffer();
}

// isHidden() asks about the row itself. isVisible() would also be false whenever the tab is not on
// screen, even with a conflict to show.
bool QuickPanelTab::conflictsShown() const
{
    return !conflictsRow_->isHidden();
}

// Null for a row out of range, which includes every row before the first build. This and the two
// getters below return pointers that last only until the next rebuild, so they should not be kept.
ElidingLabel* QuickPanelTab::itemLabel(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].label : nullptr;
}

ShortcutRecorder* QuickPanelTab::panelKeyRecorder(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].panelKey : nullptr;
}

ShortcutRecorder* QuickPanelTab::itemShortcutRecorder(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].global : nullptr;
}

void QuickPanelTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Read again on every show, so changes made elsewhere while the tab was hidden are picked up.
    model_.reload();
}

} // namespace larkspan
