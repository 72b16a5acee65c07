// "Teach a custom skill" by keyboard alone on a real X server: Tab goes round the name, the phrase,
// "It should…", Cancel and (once it can add) "Add skill", and every stop wears the accent ring, a
// change of at least 3:1 along its edge against the same sheet without the focus.
#include "producer/views/custom_skill_sheet.h"
#include "scoped_appearance.h"
#include "screen_pixels.h"
#include "screenshot.h"
#include "ui/focus_ring.h"
#include "ui/stored_text_edit.h"
#include "x_display.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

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

} // namespace
} // namespace larkspan
