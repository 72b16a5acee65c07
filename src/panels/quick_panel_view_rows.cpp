#include "panels/quick_panel_view.h"

#include "panels/panel_icon_button.h"
#include "panels/panel_labels.h"
#include "panels/panel_shortcut.h"
#include "panels/panel_text_target.h"
#include "panels/quick_panel_view_parts.h"
#include "panels/quick_row_button.h"
#include "panels/typography.h"
#include "shell/brand.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

namespace larkspan {

using namespace quickPanelParts;

// The rows of quick items, their badges and bare keys.

QWidget* QuickPanelView::rowWidget(const QuickRowState& r)
{
    const bool dark = Brand::isDark(palette());
    QColor wash(Qt::transparent);
    if (r.washed) {
        wash = Typography::system(r.washOk ? SystemColor::green : SystemColor::red, dark);
        wash.setAlphaF(0.18);
    }
    auto* box = new FilledBox(wash, 6);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QuickRowButton;
    button->setMotion(motion_);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(r.tooltip);
    button->setAccessibleName(r.label);
    button->setAccessibleDescription(r.resultDescription);
    QHBoxLayout* row = button->row();
    row->setSpacing(6);
    QLabel* label
        = panelLabel(r.label, Typography::font(model_->compact() ? TextStyle::callout : TextStyle::body),
            Typography::foreground(Foreground::primary));
    label->setMinimumWidth(20);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);
    row->addSpacing(4);
    switch (r.badge) {
    case RowBadge::spinner:
        row->addWidget(new MiniSpinner);
        break;
    case RowBadge::succeeded:
        row->addWidget(symbolLabel(
            QStringLiteral("checkmark.circle.fill"), 12, Typography::system(SystemColor::green, dark)));
        break;
    case RowBadge::failed:
        row->addWidget(
            symbolLabel(QStringLiteral("xmark.circle.fill"), 12, Typography::system(SystemColor::red, dark)));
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
        choose->setFocusPolicy(Qt::NoFocus);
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
    for (const QuickRowState& r : s.rows) {
        col->addWidget(rowWidget(r));
        const QKeySequence key = panelShortcut(r.item, s.rowKeysArmed);
        if (key.isEmpty())
            continue;
        auto* shortcut = new QShortcut(key, this);
        shortcut->setContext(Qt::WindowShortcut);
        const QuickItem item = r.item;
        connect(shortcut, &QShortcut::activated, model_, [this, item] { model_->pressRow(item); });
        shortcuts_ << shortcut;
    }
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

} // namespace larkspan
