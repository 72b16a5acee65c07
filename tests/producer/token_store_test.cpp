/*
 * Follows an API key from pasted text into the secret store and back: it is cleaned on the way in
 * and again on the way out, and counts as absent when nothing usable is left. The tokenStore
 * functions take no store as an argument but use the one set through installSecretStore, so a test
 * must install its own before calling them and clear it afterwards. The in-memory store counts
 * reads, writes and items, which lets the tests check what was touched as well as what was
 * returned.
 */
#include "producer/token_store.h"

#include "platform/secret_store.h"

#include <gtest/gtest.h>

namespace larkspan {
namespace {

// GoogleTest builds a new fixture for each test, so each starts with an empty store. The pointer
// is kept here so that a test can plant or inspect items without going through tokenStore.
class TokenStoreTest : public ::testing::Test {
protected:
    void SetUp() override { platform::installSecretStore(store); }
    void TearDown() override { platform::installSecretStore(nullptr); }
    std::shared_ptr<platform::MemorySecretStore> store = std::make_shared<platform::MemorySecretStore>();
};

TEST(TokenStoreSanitize, RemovesWhiteSpaceEverywhereThenOuterQuotes)
{
    // White space has to go first: in "\" 'sk-1' \"" the spaces part the two layers of quotes, and
    // only once they are gone can both layers be peeled off. Quotes inside the key stay, and
    // Unicode spaces count as white space too.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        { "sk-abc123\n", "sk-abc123" },
        { "\"sk-abc123\"\n", "sk-abc123" },
        { "  'sk abc\t123'  ", "skabc123" },
        { "\" 'sk-1' \"", "sk-1" },
        { "sk-\"inner\"-quote", "sk-\"inner\"-quote" },
        { "sk\u00A0-\u2028x", "sk-x" },
        { " \n\"'' \" ", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(tokenStore::sanitize(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST_F(TokenStoreTest, SavesTheBareKeyAndLoadsItBack)
{
    EXPECT_TRUE(tokenStore::save("\"sk-moonshot-1\"\n", tokenStore::kimiAccount));
    // Reading the store directly shows that the key was cleaned before it was written. The literal
    // account name pins the stored one: if the constant changed, keys already saved would no
    // longer be found.
    EXPECT_EQ(store->read(tokenStore::service, "kimi-api-key"), QByteArray("sk-moonshot-1"));
    EXPECT_EQ(tokenStore::load(tokenStore::kimiAccount), QString("sk-moonshot-1"));

    EXPECT_TRUE(tokenStore::save("sk-moonshot-2", tokenStore::kimiAccount));
    EXPECT_EQ(store->itemCount(), 1);
    EXPECT_EQ(tokenStore::load(tokenStore::kimiAccount), QString("sk-moonshot-2"));
}

TEST_F(TokenStoreTest, AnEmptyValueNeverTouchesTheStore)
{
    ASSERT_TRUE(tokenStore::save("sk-keep", tokenStore::kimiAccount));
    const int writes = store->writeCount();
    // This cleans down to nothing, so save reports failure. The write count is compared because
    // the loaded key alone would not reveal a needless rewrite.
    EXPECT_FALSE(tokenStore::save(" \n \"\" '' ", tokenStore::kimiAccount));
    EXPECT_EQ(store->writeCount(), writes);
    EXPECT_EQ(tokenStore::load(tokenStore::kimiAccount), QString("sk-keep"));
}

TEST_F(TokenStoreTest, AFailedSaveKeepsTheOldKey)
{
    ASSERT_TRUE(tokenStore::save("sk-old", tokenStore::kimiAccount));
    // A save that removed the old item before writing the new one would lose the key here.
    store->setFailWrites(true);
    EXPECT_FALSE(tokenStore::save("sk-new", tokenStore::kimiAccount));
    EXPECT_EQ(tokenStore::load(tokenStore::kimiAccount), QString("sk-old"));
}

TEST_F(TokenStoreTest, LoadGivesNoneForMissingUndecodableAndBlankItems)
{
    EXPECT_FALSE(tokenStore::load(tokenStore::kimiAccount));
    // The bytes 0xff and 0xfe never occur in valid UTF-8. Such an item must load as none, not as a
    // key with replacement characters in it.
    store->write(tokenStore::service, tokenStore::kimiAccount, QByteArray("sk-\xff\xfe", 5));
    EXPECT_FALSE(tokenStore::load(tokenStore::kimiAccount));
    store->write(tokenStore::service, tokenStore::kimiAccount, QByteArray(" \"\" \n"));
    EXPECT_FALSE(tokenStore::load(tokenStore::kimiAccount));
    // Planted without save, so the padding is still there and load has to strip it.
    store->write(tokenStore::service, tokenStore::kimiAccount, QByteArray(" sk-padded \n"));
    EXPECT_EQ(tokenStore::load(tokenStore::kimiAccount), QString("sk-padded"));
}

TEST_F(TokenStoreTest, DeletingAndTheLegacyToken)
{
    tokenStore::remove(tokenStore::zoomRefreshAccount); // nothing there: nothing happens
    EXPECT_FALSE(tokenStore::legacyClaudeTokenExists());
    store->write(tokenStore::service, "claude-oauth-token", "old");
    EXPECT_TRUE(tokenStore::legacyClaudeTokenExists());
    tokenStore::removeLegacyClaudeToken();
    EXPECT_FALSE(tokenStore::legacyClaudeTokenExists());
    EXPECT_EQ(store->itemCount(), 0);
}

// A store that cannot tell whether an item exists without reading it.
class UnsureStore : public platform::MemorySecretStore {
public:
    // Neither yes nor no, which leaves loadIfStored to find out by reading.
    std::optional<bool> contains(const QString&, const QString&) override { return std::nullopt; }
};

// An ask reads the key only where one is stored: a keyring with nothing in it is never opened
// (on a fresh account opening it is what brings up the keyring's set-up dialog).
TEST(TokenStoreLoadIfStored, ReadsOnlyWhereTheStoreHoldsTheKeyOrCannotSay)
{
    // A blank item costs one read and still gives none; an unsure store costs one read even when
    // it is empty.
    const struct {
        bool storeCanSay;
        const char* stored;
        int reads;
        std::optional<QString> loaded;
    } cases[] = {
        { true, nullptr, 0, std::nullopt },
        { true, " sk-kimi\n", 1, QString("sk-kimi") },
        { true, "  ", 1, std::nullopt },
        { false, nullptr, 1, std::nullopt },
        { false, "sk-kimi", 1, QString("sk-kimi") },
    };
    for (const auto& c : cases) {
        // A new store for each row starts the read count at zero.
        auto store = c.storeCanSay ? std::make_shared<platform::MemorySecretStore>()
                                   : std::make_shared<UnsureStore>();
        platform::installSecretStore(store);
        if (c.stored)
            store->write(tokenStore::service, tokenStore::kimiAccount, QByteArray(c.stored));
        EXPECT_EQ(tokenStore::loadIfStored(tokenStore::kimiAccount), c.loaded) << c.stored;
        EXPECT_EQ(store->readCount(), c.reads) << c.storeCanSay << " " << (c.stored ? c.stored : "none");
    }
    // There is no fixture here to uninstall the last store.
    platform::installSecretStore(nullptr);
}

} // namespace
} // namespace larkspan
