// A host's labels on the Quick Panel show as typed: never as markup, never with a letter taken
// for an accelerator, and key combinations in this platform's words.
#include "panels/quick_panel_view.h"
#include "quick_panel_fixture.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocumentFragment>

namespace larkspan {
namespace {

TEST(QuickPanelTexts, RowLabelsShowAsTyped)
{
    testing::QuickPanelWorld w;
    w.h.store->setPresets({ { "qa", "Q&A time", "Questions?" }, { "tips", "Tips && tricks", "Read on" },
        { "hi", "Say <b>hi</b> & wave", "Hi!" } });
    w.setItems({ QuickItem::preset(QStringLiteral("qa"), QStringLiteral("1")),
        QuickItem::preset(QStringLiteral("tips"), QStringLiteral("2")),
        QuickItem::preset(QStringLiteral("hi"), QStringLiteral("3")) });
    w.h.changeSettings([](AppSettings& s) {
        s.panelHotkeyKey = QStringLiteral("j");
        s.panelHotkeyMods = { ShortcutModifier::control, ShortcutModifier::shift };
    });
    w.makeModel(true);
    QuickPanelView view(w.model.release());
    w.pump();
    view.measure();

    QStringList shown;
    for (const QLabel* label : view.findChildren<QLabel*>()) {
        if (label->textFormat() == Qt::PlainText)
            shown << label->text();
        else
            EXPECT_FALSE(Qt::mightBeRichText(label->text())) << label->text().toStdString();
    }
    for (const QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
        // A button's "&" marks its accelerator: a host's "&" is doubled.
        const QString text = button->text();
        shown << QString(text).replace(QStringLiteral("&&"), QStringLiteral("&"));
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("(^|[^&])&([^&]|$)"))))
            << text.toStdString();
    }
    for (const char* typed : { "Q&A time", "Tips && tricks", "Say <b>hi</b> & wave", "Super+Shift+J" })
        EXPECT_TRUE(shown.contains(QString::fromUtf8(typed)))
            << typed << " in " << shown.join(" | ").toStdString();
    for (const QWidget* widget : view.findChildren<QWidget*>()) {
        EXPECT_FALSE(widget->toolTip().contains(QStringLiteral("Meta"))) << widget->toolTip().toStdString();
        EXPECT_FALSE(widget->accessibleName().contains(QStringLiteral("Meta")))
            << widget->accessibleName().toStdString();
    }
    for (const QString& text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("Meta"))) << text.toStdString();
}

// A label too long for its row is cut with "…"; its tooltip then reads the whole label as typed,
// markup and all, above the global shortcut.
TEST(QuickPanelTexts, ACutLabelReadsWholeInItsTooltip)
{
    testing::QuickPanelWorld w;
    const QString typed
        = QStringLiteral("Say <b>hi</b> & wave — then open the worksheet, pick an exercise, and "
                         "tell your group which one you chose");
    w.h.store->setPresets({ { "hi", typed, "Hi!" }, { "bye", "Bye", "Bye!" } });
    QuickItem hi = QuickItem::preset(QStringLiteral("hi"), QStringLiteral("1"));
    hi.globalKey = QStringLiteral("h");
    hi.globalModifiers = { ShortcutModifier::command, ShortcutModifier::option };
    w.setItems({ hi, QuickItem::preset(QStringLiteral("bye"), QStringLiteral("2")) });
    w.makeModel(true);
    QuickPanelView view(w.model.release());
    w.pump();
    view.measure();
    view.resize(view.width(), 400);
    view.show();
    w.pump();

    // What Qt shows for a tooltip: markup read as such, anything else as it is.
    const auto shown = [](const QString& tip) {
        return Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip;
    };
    auto* row = view.findChild<QAbstractButton*>(QStringLiteral("row:preset:hi"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(shown(row->toolTip()), typed + QStringLiteral("\nAlso works anywhere: Ctrl+Alt+H"));
    EXPECT_EQ(row->accessibleName(), typed);
    auto* uncut = view.findChild<QAbstractButton*>(QStringLiteral("row:preset:bye"));
    ASSERT_NE(uncut, nullptr);
    EXPECT_EQ(uncut->toolTip(), QString()) << "a whole label needs no tooltip";
}

// A row with a global shortcut names it in its tooltip and, through that, in the description a
// screen reader reads, only while the desktop gives global hotkeys: once the desktop answers that
// it gives none, the open panel's rows name nothing there, as the Quick Panel tab shows "none".
TEST(QuickPanelTexts, ARowNamesItsGlobalShortcutOnlyWhereTheDesktopBindsIt)
{
    testing::QuickPanelWorld w;
    QuickItem hello = QuickItem::preset(QStringLiteral("hello"), QStringLiteral("1"));
    hello.globalKey = QStringLiteral("1");
    hello.globalModifiers = { ShortcutModifier::command, ShortcutModifier::option };
    w.setItems({ hello });
    w.makeModel(true);
    QuickPanelView view(w.model.release());
    w.pump();
    view.measure();
    view.show();
    w.pump();
    auto description = [&] {
        auto* row = view.findChild<QAbstractButton*>(QStringLiteral("row:preset:hello"));
        EXPECT_NE(row, nullptr);
        QAccessibleInterface* node = row ? QAccessible::queryAccessibleInterface(row) : nullptr;
        return row && node ? std::pair { row->toolTip(), node->text(QAccessible::Description) }
                           : std::pair<QString, QString> {};
    };
    EXPECT_EQ(description().first, QStringLiteral("Also works anywhere: Ctrl+Alt+1"));
    EXPECT_EQ(description().second, QStringLiteral("Also works anywhere: Ctrl+Alt+1"));

    w.h.runner->rebuildHotkeys();
    ASSERT_FALSE(w.h.ui->hotkeyRequests.isEmpty());
    w.h.ui->hotkeyRequests.last().settled({}, true);
    w.pump();
    const auto [tooltip, read] = description();
    EXPECT_FALSE(tooltip.contains(QStringLiteral("Ctrl+Alt"))) << tooltip.toStdString();
    EXPECT_FALSE(read.contains(QStringLiteral("Ctrl+Alt"))) << read.toStdString();
    EXPECT_FALSE(read.contains(QStringLiteral("anywhere"))) << read.toStdString();
}

} // namespace
} // namespace larkspan
