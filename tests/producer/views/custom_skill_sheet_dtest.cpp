// "Teach a custom skill" on a real X server. By keyboard alone on a real X server: Tab goes round the name,
// the phrase, "It should…", Cancel and (once it can add) "Add skill", and every stop wears the accent ring, a
// change of at least 3:1 along its edge against the same sheet without the focus.
#include "producer/views/custom_skill_sheet.h"
#include "scoped_appearance.h"
#include "screen_pixels.h"
#include "screenshot.h"
#include "text_sizes.h"
#include "ui/focus_ring.h"
#include "ui/stored_text_edit.h"
#include "x_display.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>

namespace larkspan {
namespace {

TEST(CustomSkillSheetKeys, EveryStopShowsTheRing)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (bool dark : { false, true }) {
        SCOPED_TRACE(testing::Appearance::name(dark).toStdString());
        testing::ScopedAppearance appearance(dark);
        CustomSkillSheet sheet([](const SkillConfig&) {});
        sheet.show();
        ASSERT_TRUE(testing::activated(&sheet));
        // Filled in, so "Add skill" takes the keyboard too.
        sheet.nameField()->setText(QStringLiteral("Post the icebreaker"));
        sheet.phraseField()->setText(QStringLiteral("kick off the icebreaker"));
        auto* ring = sheet.findChild<FocusRing*>();
        EXPECT_NE(ring, nullptr) << "the sheet draws no ring of its own";

        const QList<QWidget*> expected
            = { sheet.nameField(), sheet.phraseField(), sheet.stepsField(), nullptr, sheet.addButton() };
        QList<QWidget*> stops;
        sheet.nameField()->setFocus(Qt::TabFocusReason);
        stops << QApplication::focusWidget();
        for (int i = 0; i < 4; ++i) {
            QWidget* was = QApplication::focusWidget();
            testing::xdotool({ QStringLiteral("key"), QStringLiteral("Tab") });
            ASSERT_TRUE(testing::waitFor([&] { return QApplication::focusWidget() != was; }))
                << "Tab stayed on " << was->metaObject()->className();
            stops << QApplication::focusWidget();
        }
        ASSERT_EQ(stops.size(), expected.size());
        for (int i = 0; i < stops.size(); ++i) {
            if (expected[i]) {
                EXPECT_EQ(stops[i], expected[i]) << "stop " << i;
            }
        }
        auto* cancel = qobject_cast<QPushButton*>(stops[3]);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(sheet.stepsField()->toPlainText(), QString()) << "Tab typed into “It should…”";

        for (QWidget* stop : stops) {
            const std::string where = stop->metaObject()->className() + std::string(" ")
                + stop->accessibleName().toStdString() + " " + stop->objectName().toStdString();
            stop->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            if (ring) {
                EXPECT_EQ(ring->target(), stop) << where;
            }
            const QImage focused = sheet.grab().toImage();
            if (stop == sheet.stepsField())
                testing::saveScreenshot(
                    &sheet, QStringLiteral("custom-skill-sheet-focus-") + testing::Appearance::name(dark));
            stop->clearFocus();
            QApplication::processEvents();
            const QImage plain = sheet.grab().toImage();
            const QRect area(stop->mapTo(&sheet, QPoint()), stop->size());
            EXPECT_GE(testing::strongChanges(focused, plain, area), area.width() + area.height()) << where;
        }
        sheet.close();
    }
}

// At the usual font and at a 9, 12 and 16 pt desktop font, the empty sheet shows both examples
// whole in their fields ("What is it called? (e.g. Post the icebreaker)"), and it fits the screen.
TEST(CustomSkillSheetFont, TheExamplesShowWholeAtEveryDesktopFont)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    for (const qreal points : { 0.0, 9.0, 12.0, 16.0 }) {
        const testing::DesktopFont font(points);
        for (bool dark : { false, true }) {
            testing::ScopedAppearance appearance(dark);
            CustomSkillSheet sheet([](const SkillConfig&) {});
            sheet.show();
            ASSERT_TRUE(testing::activated(&sheet));
            QApplication::processEvents();
            const QString size = points > 0 ? QStringLiteral("%1pt").arg(points) : QStringLiteral("default");
            for (QLineEdit* field : { sheet.nameField(), sheet.phraseField() }) {
                // The room a field gives its text: its own width less its frame and margins.
                QStyleOptionFrame option;
                option.initFrom(field);
                option.lineWidth
                    = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
                const QRect room
                    = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
                const int needs = field->fontMetrics().horizontalAdvance(field->placeholderText());
                EXPECT_LE(
                    needs, room.width() - field->textMargins().left() - field->textMargins().right() - 4)
                    << size.toStdString() << ": " << field->placeholderText().toStdString();
            }
            EXPECT_LE(sheet.frameGeometry().width(), sheet.screen()->availableGeometry().width())
                << size.toStdString();
            testing::saveScreenshot(&sheet,
                QStringLiteral("custom-skill-sheet-") + size + u'-' + testing::Appearance::name(dark));
            sheet.close();
        }
    }
}

} // namespace
} // namespace larkspan
