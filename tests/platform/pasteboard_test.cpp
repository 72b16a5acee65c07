/*
 * Runs one set of checks on both pasteboards, then an image check on the in-memory one. The typed
 * fixture gives each test a fresh pasteboard, so it starts out empty. Both tests take the same
 * path: take a snapshot, overwrite the contents, restore.
 */
#include "platform/linux/clipboard_pasteboard.h"
#include "platform/pasteboard_memory.h"

#include <gtest/gtest.h>

using namespace larkspan::platform;

namespace {

// Both pasteboards the program may use behave alike: the command line has no graphical session,
// so the clipboard pasteboard falls back to one of its own there.
template <typename T> class PasteboardTest : public ::testing::Test {
protected:
    T pasteboard;
};
using Pasteboards = ::testing::Types<MemoryPasteboard, ClipboardPasteboard>;
TYPED_TEST_SUITE(PasteboardTest, Pasteboards);

TYPED_TEST(PasteboardTest, HoldsAStringAndPutsBackWhateverWasOnIt)
{
    // The base class depends on the type parameter, so the member is found only through this->.
    auto& pb = this->pasteboard;
    EXPECT_FALSE(pb.string());
    EXPECT_TRUE(pb.setString(QStringLiteral("copied link")));
    EXPECT_EQ(pb.string(), QStringLiteral("copied link"));

    const PasteboardSnapshot before = pb.snapshot();
    pb.clearContents();
    EXPECT_FALSE(pb.string());
    pb.setString(QStringLiteral("message"));
    pb.restore(before);
    EXPECT_EQ(pb.string(), QStringLiteral("copied link"));

    // An empty snapshot can be restored too: it clears the string just put back.
    pb.restore({});
    EXPECT_FALSE(pb.string());
    EXPECT_TRUE(pb.snapshot().isEmpty());
}

TEST(MemoryPasteboard, AnImageSurvivesASnapshotAndRestore)
{
    MemoryPasteboard pb;
    pb.setItems({ { { QStringLiteral("image/png"), QByteArray("\x89PNG", 4) } } });
    EXPECT_FALSE(pb.string()) << "an image is not plain text";
    // The snapshot keeps the type name as well, so the image comes back as image/png and not as
    // text.
    const auto kept = pb.snapshot();
    pb.setString(QStringLiteral("message"));
    pb.restore(kept);
    EXPECT_FALSE(pb.string());
    ASSERT_EQ(pb.snapshot().items.size(), 1);
    EXPECT_EQ(pb.snapshot().items.first().first, QStringLiteral("image/png"));
}

} // namespace
