#include "panels/quick_panel_view.h"

#include "panels/panel_keyboard.h"
#include "panels/panel_shortcut.h"
#include "panels/quick_panel_view_parts.h"
#include "ui/brand.h"
#include "ui/eliding_label.h"
#include "ui/motion_effect.h"
#include "ui/panel_icon_button.h"
#include "ui/panel_labels.h"
#include "ui/panel_text_target.h"
#include "ui/quick_row_button.h"
#include "ui/typography.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

namespace larkspan {

using namespace quickPanelParts;

// The rows of quick items, their badges and bare keys.

namespace {

// A tooltip shown as written: text that looks like markup is not read as markup.
QString plainTooltip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre'>")
        + text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) + QStringLiteral("</p>");
}

QColor washColor(bool ok, bool dark)
{
    QColor wash = Typography::system(ok ? SystemColor::green : SystemColor::red, dark);
    wash.setAlphaF(0.18);
    return wash;
}

} // namespace

QWidget* QuickPanelView::rowWidget(const QuickRowState& r)
{
    const bool dark = Brand::isDark(palette());
    auto* box = new FilledBox(r.washed ? washColor(r.washOk, dark) : QColor(Qt::transparent), 6);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QuickRowButton;
    button->setObjectName(QStringLiteral("row:") + r.item.id);
    button->setMotion(motion_);
    // Reached by Tab and the arrows; a click leaves the keyboard where it was.
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolTip(plainTooltip(quickRowTooltip(r, false)));
    button->setAccessibleName(r.label);
    button->setAccessibleDescription(r.resultDescription);
    QHBoxLayout* row = button->row();
    row->setSpacing(6);
    // A label longer than the row ends in "…" at the row's width; the tooltip then shows it whole.
    auto* label = new ElidingLabel(r.label);
    // The row, not the label, decides the width: the whole label never widens the panel.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Followed from before the font is set: every change of width or font after this is seen.
    connect(label, &ElidingLabel::elidedChanged, button,
        [button, r](bool cut) { button->setToolTip(plainTooltip(quickRowTooltip(r, cut))); });
    label->setFont(Typography::font(model_->compact() ? TextStyle::callout : TextStyle::body));
    setLabelColor(label, Typography::foreground(Foreground::primary));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label, 1);
    row->addSpacing(4);
    switch (r.badge) {
    case RowBadge::spinner:
        row->addWidget(new MiniSpinner);
        break;
    case RowBadge::succeeded:
        badgeShown_ = symbolLabel(
            QStringLiteral("checkmark.circle.fill"), 12, Typography::system(SystemColor::green, dark));
        row->addWidget(badgeShown_);
        break;
    case RowBadge::failed:
        badgeShown_ = symbolLabel(
            QStringLiteral("xmark.circle.fill"), 12, Typography::system(SystemColor::red, dark));
        row->addWidget(badgeShown_);
        break;
    case RowBadge::none:
        break;
    }
    if (!r.keyChip.isEmpty()) {
        auto* chip = new QLabel(r.keyChip);
        chip->setFont(Typography::monospaced(TextStyle::caption2));
        chip->setAlignment(Qt::AlignCenter);
        chip->setMinimumWidth(16);
        QColor fill = Typography::foreground(Foreground::quaternary, palette());
        QColor text = Typography::foreground(Foreground::primary, palette());
        chip->setStyleSheet(
            QStringLiteral("QLabel { background: %1; color: %2; border-radius: 3px; padding: 1px 5px; }")
                .arg(cssColor(fill), cssColor(text)));
        row->addWidget(chip);
    }
    if (r.isControl) {
        row->addWidget(symbolLabel(QStringLiteral("slider.horizontal.3"),
            Typography::pixelSize(TextStyle::caption2), Typography::foreground(Foreground::secondary)));
    }
    const QuickItem item = r.item;
    connect(button, &QAbstractButton::clicked, model_, [this, item] { model_->pressRow(item); });
    boxLayout->addWidget(button);
    return box;
}

void QuickPanelView::fillRows(const QuickPanelState& s)
{
    // A result coming or going moves; one replacing another on a different row does so at once.
    std::optional<ShownResult> result;
    for (const QuickRowState& r : s.rows) {
        if (r.washed)
            result = ShownResult { r.item.id, r.washOk };
    }
    const std::optional<ShownResult> was = std::exchange(resultShown_, result);
    const bool moving = isVisible() && motion_.enabled();
    const bool arriving = moving && result && !was;
    const bool clearing = moving && was && !result;
    resultMotion_.cancel();
    delete badgeGhost_;
    if (clearing && badgeShown_ && badgeShown_->isVisible())
        badgeGhost_ = new MotionGhost(badgeShown_, rows_, MotionGhost::Picture::ownDrawingOnly);
    badgeShown_ = nullptr;

    QLayout* layout = rows_->layout();
    emptyLayout(layout);
    for (QShortcut* shortcut : shortcuts_) {
        shortcut->setEnabled(false);
        shortcut->deleteLater();
    }
    shortcuts_.clear();

    if (s.rows.isEmpty()) {
        auto* empty = new QWidget;
        auto* col = stack(empty, 6);
        col->addWidget(panelLabel(QStringLiteral("Nothing here yet — choose what shows in this panel."),
            Typography::font(TextStyle::caption), Typography::foreground(Foreground::secondary),
            { .wrap = true }));
        auto* choose = new QPushButton(QStringLiteral("Choose items…"));
        choose->setFocusPolicy(Qt::TabFocus);
        choose->setFont(Typography::font(TextStyle::callout));
        connect(choose, &QPushButton::clicked, model_, &QuickPanelModel::chooseItems);
        auto* line = new QHBoxLayout;
        line->addWidget(choose);
        line->addStretch(1);
        col->addLayout(line);
        layout->addWidget(empty);
        return;
    }

    auto* list = new QWidget;
    auto* col = stack(list, 2);
    QWidget* resultRow = nullptr; // the row whose result arrives or goes
    for (const QuickRowState& r : s.rows) {
        QWidget* w = rowWidget(r);
        col->addWidget(w);
        if ((arriving && r.item.id == result->item) || (clearing && r.item.id == was->item))
            resultRow = w;
        const QKeySequence key = panelShortcut(r.item, s.rowKeysArmed);
        if (key.isEmpty())
            continue;
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        const QuickItem item = r.item;
        connect(shortcut, &QShortcut::activated, model_, [this, item] {
            // A key typed into a text field is that text's, never a row's.
            if (!isTextField(QApplication::focusWidget()))
                model_->pressRow(item);
        });
        shortcuts_ << shortcut;
    }
    if (resultRow)
        animateResult(
            resultRow, washColor(arriving ? result->ok : was->ok, Brand::isDark(palette())), arriving);
    if (!s.rowsScroll) {
        layout->addWidget(list);
        return;
    }
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    makeTransparent(scroll, list);
    scroll->setWidget(list);
    scroll->setFixedHeight(260);
    layout->addWidget(scroll);
}

// The result's tick or cross grows from the middle of its place as the row's wash comes up, over
// an ease-out of 0.35 s; when the result is cleared both go the same way back.
void QuickPanelView::animateResult(QWidget* row, const QColor& wash, bool arriving)
{
    QPointer<FilledBox> box = static_cast<FilledBox*>(row);
    QPointer<QWidget> badge = arriving ? badgeShown_ : badgeGhost_;
    if (badgeGhost_)
        badgeGhost_->raise(); // over the rows drawn after it
    resultMotion_ = motion_.run(
        easeOutTiming(0.35),
        [box, badge, wash, arriving](double p) {
            const double shown = arriving ? p : 1 - p;
            if (box) {
                QColor c = wash;
                c.setAlphaF(wash.alphaF() * shown);
                box->setFill(c);
            }
            if (!badge)
                return;
            if (auto* ghost = qobject_cast<MotionGhost*>(badge)) {
                ghost->setOpacity(shown);
                ghost->setScale(shown);
            } else if (p >= 1) {
                MotionEffect::clear(badge);
            } else {
                MotionEffect* e = MotionEffect::on(badge);
                e->setOpacity(shown);
                e->setScale(shown);
            }
        },
        [ghost = badgeGhost_] { delete ghost; });
}

} // namespace larkspan
