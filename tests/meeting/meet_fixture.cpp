/*
 * Builds the simulated desktop the Meet tests run on and clears the process-wide state around it.
 * The constructor loads the selector data, installs the desktop, builds the call and then puts the
 * notes in front; the destructor uninstalls the desktop and resets the keyboard loan and the
 * warmed browsers, so no test inherits another's.
 */
#include "meet_fixture.h"

#include "platform/keyboard_loan.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QFile>

namespace larkspan::testing {

SelectorPack simSelectorPack()
{
    QFile file(fixturePath(QStringLiteral("sim/selectors.json")));
    // EXPECT is used because ASSERT can't return from a function with a result; after a failure
    // the caller gets an empty pack.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QString error;
    const auto pack = selectorPack::decode(file.readAll(), &error);
    EXPECT_TRUE(pack.has_value()) << error.toStdString();
    return pack.value_or(SelectorPack {});
}

MeetFixture::MeetFixture(const sim::MeetCallOptions& options, bool withNotes)
    : desktop_(std::make_shared<sim::SimDesktop>())
    , pack_(simSelectorPack())
{
    QString error;
    // The simulated page takes its words from the same file as the engine's pack, so the two agree
    // on labels.
    const auto words = sim::SelectorWords::load(fixturePath(QStringLiteral("sim/selectors.json")), &error);
    EXPECT_TRUE(words.has_value()) << error.toStdString();
    if (words)
        words_ = *words;
    platform::installDesktop(desktop_);
    MeetEngine::resetWarmedBrowsersForTests();
    call_ = sim::MeetCall::build(world(), words_, options);
    if (withNotes) {
        notes_ = world().addProcess(QStringLiteral("com.apple.Notes"));
        const sim::NodeId window = world().addWindow(notes_,
            sim::NodeSpec()
                .withTitle(QStringLiteral("Workshop notes"))
                .withFrame(QRectF(200, 150, 600, 500)));
        notesBox_ = world().add(window,
            sim::NodeSpec::of(QStringLiteral("AXTextArea"))
                .withValue(ax::Value(QStringLiteral("agenda")))
                .withFrame(QRectF(210, 200, 580, 400)));
        world().setFocus(notesBox_);
        // Activated last, so the notes and not the browser are in front when a test starts.
        world().activate(notes_);
    }
    // Whatever the simulation schedules at start (the call's controls) is in place.
    clock().advance(0);
}

MeetFixture::~MeetFixture()
{
    platform::installDesktop(nullptr);
    platform::keyboardLoan::resetForTests();
    MeetEngine::resetWarmedBrowsersForTests();
}

QString MeetFixture::notesText()
{
    const auto node = world().node(notesBox_);
    // Gives an empty string when the box is not found or its value is not text.
    return node ? node->spec.value.string().value_or(QString()) : QString();
}

sim::NodeId MeetFixture::tagged(const QString& tag)
{
    return world().byTag(tag).value_or(0);
}

} // namespace larkspan::testing
