/*
 * Shows a tool button whose menu offers the files and folder that refineItems lists for one staged
 * message. The constructor settles the defaults and the look, then ties the menu's aboutToShow
 * signal to rebuiltMenu, which refills the same QMenu. A chosen folder goes to reveal_; other
 * items go to onEdit_ with their path and the message.
 */
#include "producer/views/refine_menu.h"

#include "platform/user_session.h"
#include "producer/producer_setup.h"
#include "ui/panel_labels.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QMenu>

namespace larkspan {

// Empty reveal and folder arguments get their defaults here, so rebuiltMenu need not test for
// them. onEdit has no default and must be callable.
RefineMenu::RefineMenu(
    StagedMessage m, bool compact, OnEdit onEdit, Reveal reveal, QString folder, QWidget* parent)
    : QToolButton(parent)
    , m_(std::move(m))
    , onEdit_(std::move(onEdit))
    , reveal_(reveal ? std::move(reveal)
                     : Reveal([](const QString& f) { platform::userSession().workspace().reveal(f); }))
    , folder_(folder.isEmpty() ? producerSetup::folderPath() : std::move(folder))
    , menu_(new QMenu(this))
{
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::TabFocus);
    setFont(Typography::font(TextStyle::callout));
    setToolTip(QStringLiteral("Not quite? Teach your producer"));
    if (compact) {
        setIcon(QIcon(Symbols::pixmap(
            QStringLiteral("ellipsis"), 12, 2.0, Typography::foreground(Foreground::primary))));
        setFixedWidth(34);
        setAccessibleName(QStringLiteral("Not quite"));
    } else {
        setText(QStringLiteral("Not quite"));
        setToolButtonStyle(Qt::ToolButtonTextOnly);
    }
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    setMenu(menu_);
    connect(menu_, &QMenu::aboutToShow, this, &RefineMenu::rebuiltMenu);
}

// Clearing deletes the menu's own actions, so pointers to earlier ones must not be kept.
QMenu* RefineMenu::rebuiltMenu()
{
    menu_->clear();
    for (const RefineItem& item : refineItems(m_, folder_)) {
        if (item.kind == RefineItem::Kind::divider) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(withoutAccelerators(item.title));
        // The item is captured by value because the list it came from is gone by the time the user
        // clicks.
        connect(action, &QAction::triggered, this, [this, item] {
            if (item.kind == RefineItem::Kind::revealFolder)
                reveal_(item.path);
            else
                onEdit_(item.path, m_);
        });
    }
    return menu_;
}

} // namespace larkspan
