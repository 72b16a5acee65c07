/*
 * Drives the editor model against an item held by the test, through a binding with one function to
 * read it and one to write it. An edit goes through write() into that item, and the model derives
 * its state from it: whether there is a preview, its text, and whether sending is possible.
 * Changes made behind the binding need a reload(), and send() posts through the runner.
 */
#include "runner_fixture.h"
#include "vault/views/vault_editor_model.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

using Field = VaultEditorModel::Field;

// An item kept in the test: the binding reads and writes it, counting the writes.
struct VaultEditorModelTest : ::testing::Test {
    // Both functions hold a pointer to the fixture, so a model using them must not outlive it.
    VaultAssetBinding binding()
    {
        return { [this] { return stored; },
            [this](const Asset& a) {
                stored = a;
                ++writes;
            } };
    }

    testing::RunnerHarness h;
    // A body of white space counts as blank, and tags alone do not make a preview, so the editor
    // starts in its empty state.
    Asset stored { QStringLiteral("A1"), QString(), QStringLiteral(" \r\n"), QStringLiteral("t"), QString() };
    int writes = 0;
};

TEST_F(VaultEditorModelTest, EachEditWritesOnlyItsFieldAndThePreviewFollows)
{
    VaultEditorModel model(binding(), *h.runner);
    EXPECT_EQ(model.state(), VaultEditorState {}); // blank: no preview at all
    int changes = 0;
    // Connected after construction, so only later changes are counted.
    QObject::connect(&model, &VaultEditorModel::stateChanged, [&] { ++changes; });

    const struct {
        Field field;
        QString value;
        Asset expected;
        VaultEditorState state;
    } cases[] = {
        { Field::title, QStringLiteral("Intro"),
            { QStringLiteral("A1"), QStringLiteral("Intro"), QStringLiteral(" \r\n"), QStringLiteral("t"),
                {} },
            { true, QString(), false } },
        { Field::body, QStringLiteral("https://example.com/intro"),
            { QStringLiteral("A1"), QStringLiteral("Intro"), QStringLiteral("https://example.com/intro"),
                QStringLiteral("t"), {} },
            { true, QStringLiteral("Intro: https://example.com/intro"), true } },
        { Field::tags, QStringLiteral("start\u00a0"),
            { QStringLiteral("A1"), QStringLiteral("Intro"), QStringLiteral("https://example.com/intro"),
                QStringLiteral("start\u00a0"), {} },
            { true, QStringLiteral("Intro: https://example.com/intro"), true } },
        { Field::note, QStringLiteral("first"),
            { QStringLiteral("A1"), QStringLiteral("Intro"), QStringLiteral("https://example.com/intro"),
                QStringLiteral("start\u00a0"), QStringLiteral("first") },
            { true, QStringLiteral("Intro: https://example.com/intro"), true } },
    };
    // The edits add up: each row expects the values of the rows before it as well. The trailing
    // no-break space in the tags must be stored untrimmed.
    for (const auto& c : cases) {
        model.write(c.field, c.value);
        EXPECT_EQ(stored.title, c.expected.title) << c.value.toStdString();
        EXPECT_EQ(stored.body, c.expected.body) << c.value.toStdString();
        EXPECT_EQ(stored.tags, c.expected.tags) << c.value.toStdString();
        EXPECT_EQ(stored.note, c.expected.note) << c.value.toStdString();
        EXPECT_EQ(model.state(), c.state) << c.value.toStdString();
    }
    EXPECT_EQ(writes, 4);
    // The title brings up the preview and the body gives it text and enables sending.
    EXPECT_EQ(changes, 2); // the tags and the note change nothing the editor shows

    // Set directly, not through the binding, so `writes` stays as it is and the model keeps its
    // old state until the reload.
    stored.body.clear(); // changed elsewhere: a reload picks it up
    model.reload();
    EXPECT_FALSE(model.state().sendEnabled);
    EXPECT_EQ(changes, 3);
}

TEST_F(VaultEditorModelTest, SendPostsTheItemAsItNowStands)
{
    VaultEditorModel model(binding(), *h.runner);
    model.write(Field::title, QStringLiteral("Intro"));
    model.write(Field::body, QStringLiteral("https://example.com/intro"));
    model.send();
    // Lets the runner finish its work before the sent messages are read.
    h.settle();
    ASSERT_EQ(h.engines.zoom->sent().size(), 1);
    EXPECT_EQ(h.engines.zoom->sent().constFirst().text, QStringLiteral("Intro: https://example.com/intro"));
}

} // namespace
} // namespace larkspan
