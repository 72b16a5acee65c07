/*
 * Runs the selector refresh end to end against a local HTTPS server. The fixture puts a shipped
 * copy at version 12 in the test's home, with no download beside it; serve() publishes a data file
 * and its detached signature, and refresh() runs the blocking update with the fixture's options.
 * Tests then compare the returned sentence with the files left on disk and with the copy load()
 * picks. Options are read at each call, so a test changes the key or the TLS setup first and
 * refreshes afterwards. The closing death test uses neither server nor fixture and covers load()
 * with no usable copy.
 */
#include "https_server_fixture.h"
#include "meeting/selector_store.h"
#include "temp_home.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSslCertificate>
#include <QTcpServer>

using namespace larkspan;
using larkspan::testing::HttpsServer;
using larkspan::testing::TestKeys;

namespace {

const QString invalidAddress = QStringLiteral("Compatibility data address is invalid");
// Two wordings separate two stages. This one answers a signature that couldn't be fetched or read
// as Base64 text; didNotPass answers one that was read but doesn't verify against the data.
const QString failedCheck = QStringLiteral("Compatibility data failed its security check — not installed");
const QString didNotPass
    = QStringLiteral("Compatibility data didn't pass its security check — not installed");
const QString failedPrefix = QStringLiteral("Compatibility update failed: ");

// Builds a pack from the fixture file, overwriting its version and date. The date is free text, so
// tests use it as a marker for which copy was loaded. With complete set to false the result is
// still valid JSON but lacks the "share" section. A signature has to be made over the exact bytes
// returned here.
QByteArray packText(qint64 version, const QString& date, bool complete = true)
{
    QFile file(larkspan::testing::fixturePath(QStringLiteral("selectors/required_only.json")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject top = QJsonDocument::fromJson(file.readAll()).object();
    top["packVersion"] = version;
    top["packDate"] = date;
    if (!complete)
        top.remove("share");
    return QJsonDocument(top).toJson();
}

// A missing or unreadable file gives an empty array, so comparing it with a pack fails the
// expectation.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SelectorRefresh : public ::testing::Test {
protected:
    // One set of keys serves the whole suite, so the certificate and the signing keys stay the
    // same from test to test while the server is new for each.
    static void SetUpTestSuite() { keys = new TestKeys; }
    static void TearDownTestSuite()
    {
        delete keys;
        keys = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with bad
        // keys or without a server port.
        ASSERT_TRUE(keys->ok());
        server = std::make_unique<HttpsServer>(keys->certificatePath(), keys->tlsKeyPath());
        ASSERT_NE(server->port(), 0);

        // In use: a shipped copy at version 12 and no download yet, in the test's own home.
        bundled = larkspan::testing::currentHome().path() + "/shipped-selectors.json";
        QFile file(bundled);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The marker "shipped" lets a test recognise this copy even where another has the same
        // version.
        file.write(packText(12, "shipped"));
        file.close();

        options.publicKey = keys->publicKeyBase64(0);
        // 32 key bytes make 11 Base64 groups of 4 characters, the last one padded, hence 44.
        ASSERT_EQ(options.publicKey->size(), 44);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        // This replaces the list of authorities rather than adding to it, so only the certificate
        // the test server presents is accepted.
        tls.setCaCertificates(QSslCertificate::fromPath(keys->certificatePath()));
        options.tls = tls;
        // The download goes to the standard place, the same path the tests inspect through
        // overrideURL(); only the shipped copy is redirected to the file written above.
        options.locations = SelectorStore::Locations { SelectorStore::overrideURL(), bundled };
    }

    // Serves the data and its signature at /selectors.json and /selectors.json.sig.
    void serve(
        const QByteArray& data, const QByteArray& signature, int dataStatus = 200, int signatureStatus = 200)
    {
        server->answer("/selectors.json", dataStatus, data);
        server->answer("/selectors.json.sig", signatureStatus, signature);
    }

    QString refresh(const QString& address) { return SelectorStore::updateFromRemoteNow(address, options); }
    QString refresh() { return refresh(server->url("/selectors.json")); }

    // Looks for the temporary file as well as the final one, so a refused update that leaves a
    // partial download behind is noticed. It only makes sense in tests that haven't installed
    // anything yet.
    bool nothingWritten() const
    {
        return !QFileInfo::exists(SelectorStore::overrideURL())
            && !QFileInfo::exists(SelectorStore::overrideURL() + ".tmp");
    }

    static TestKeys* keys;
    std::unique_ptr<HttpsServer> server;
    QString bundled;
    SelectorStore::RefreshOptions options;
};

TestKeys* SelectorRefresh::keys = nullptr;

} // namespace

TEST_F(SelectorRefresh, ANewerSignedCopyIsInstalledByteForByteAndUsedNext)
{
    const QByteArray data = packText(13, "2025-02-03");
    serve(data, keys->signBase64(data, 0) + "\n"); // the line break openssl and editors leave

    EXPECT_EQ(refresh(), "Compatibility data updated to v13 (2025-02-03)");
    // Comparing raw bytes rather than decoded packs means that a copy parsed and written out again
    // would fail here, even with equal content.
    EXPECT_EQ(readAll(SelectorStore::overrideURL()), data);
    EXPECT_FALSE(QFileInfo::exists(SelectorStore::overrideURL() + ".tmp"));
    // Version 13 beats the shipped 12, so the next load takes the download without any further
    // step.
    EXPECT_EQ(SelectorStore::load(*options.locations).packVersion, 13);

    // The same copy again: already in use, and the installed file is left as it was.
    EXPECT_EQ(refresh(), "Compatibility data is already up to date (v13)");
    EXPECT_EQ(readAll(SelectorStore::overrideURL()), data);

    // A newer one replaces the earlier download.
    const QByteArray newer = packText(20, "later");
    serve(newer, keys->signBase64(newer, 0));
    EXPECT_EQ(refresh(), "Compatibility data updated to v20 (later)");
    EXPECT_EQ(readAll(SelectorStore::overrideURL()), newer);
}

TEST_F(SelectorRefresh, EveryRefusalLeavesTheCopyInUseUntouched)
{
    const QByteArray same = packText(12, "same");
    const QByteArray older = packText(7, "older");
    const QByteArray newer = packText(13, "newer");
    // Version 13 is newer than the 12 in use and the row below signs it correctly, so the missing
    // section is the only ground for refusing it.
    const QByteArray incomplete = packText(13, "incomplete", false);
    const QByteArray signature = keys->signBase64(newer, 0);

    struct Case {
        const char* name;
        QByteArray data, signature;
        int dataStatus, signatureStatus;
        QString expected; // a sentence, or a prefix when it ends in ": "
    };
    // Each row spoils one thing. A line break inside the signature is refused, although one at its
    // end is accepted in the test above. The added space leaves the body valid JSON, so only the
    // signature reveals the change. 48 bytes encode to 64 well-formed Base64 characters, so that
    // row gets past decoding and fails on verification, as does the empty signature. The last two
    // rows are properly signed and reach the version comparison, where 12 and 7 both lose to the
    // 12 in use; the answer names the version in use, not the one served.
    const Case cases[] = {
        { "data not found", newer, signature, 404, 200, "Couldn't download compatibility data (HTTP 404)" },
        { "data server error", newer, signature, 500, 200,
            "Couldn't download compatibility data (HTTP 500)" },
        { "signature not found", newer, signature, 200, 404, failedCheck },
        { "signature split over two lines", newer, signature.left(40) + "\n" + signature.mid(40), 200, 200,
            failedCheck },
        { "signature not Base64", newer, "not base64 at all", 200, 200, failedCheck },
        { "signature in URL-safe Base64", newer, QByteArray(signature).replace('+', '-').replace('/', '_'),
            200, 200, signature.contains('+') || signature.contains('/') ? failedCheck : QString() },
        { "signature not UTF-8", newer, "\xff\xfe" + signature, 200, 200, failedCheck },
        { "signature by another key", newer, keys->signBase64(newer, 1), 200, 200, didNotPass },
        { "signature of other bytes", newer, keys->signBase64(older, 0), 200, 200, didNotPass },
        { "body changed after signing", newer + " ", signature, 200, 200, didNotPass },
        { "signature of the wrong length", newer, QByteArray(48, 'A').toBase64(), 200, 200, didNotPass },
        { "empty signature", newer, "", 200, 200, didNotPass },
        { "signed but missing a section", incomplete, keys->signBase64(incomplete, 0), 200, 200,
            failedPrefix + "the key \"share\" is missing" },
        { "signed, same version", same, keys->signBase64(same, 0), 200, 200,
            "Compatibility data is already up to date (v12)" },
        { "signed, older version", older, keys->signBase64(older, 0), 200, 200,
            "Compatibility data is already up to date (v12)" },
    };
    // The rows share one home and one server. They stay independent because each sets both answers
    // anew and is expected to write nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.expected.isEmpty())
            continue; // this key's signature has no character the URL alphabet changes
        serve(c.data, c.signature, c.dataStatus, c.signatureStatus);
        EXPECT_EQ(refresh(), c.expected);
        EXPECT_TRUE(nothingWritten());
        // The date is checked rather than the version, because the "same version" row also carries
        // 12 and the number couldn't tell the two copies apart.
        EXPECT_EQ(SelectorStore::load(*options.locations).packDate, "shipped");
    }
}

TEST_F(SelectorRefresh, AddressesAndTheBuildKeyAreCheckedBeforeAnythingIsTrusted)
{
    const QByteArray newer = packText(13, "newer");
    // What is served is newer and correctly signed, so a refusal below can only come from the
    // address or the key.
    serve(newer, keys->signBase64(newer, 0));
    const QString port = QString::number(server->port());

    // Nothing travels in the clear, and a text that is no address is not fetched at all.
    for (const QString& address :
        { "http://127.0.0.1:" + port + "/selectors.json", "127.0.0.1:" + port + "/selectors.json",
            QString("example.test/selectors.json"), QString("HTTPS://127.0.0.1:" + port + "/selectors.json"),
            QString("https://exa mple.test/selectors.json"), QString() })
        EXPECT_EQ(refresh(address), invalidAddress) << address.toStdString();
    // The sentence alone wouldn't show when the refusal happened; a count of zero shows that no
    // request reached the server.
    EXPECT_EQ(server->requestCount(), 0);

    // A build key that is no 32-byte Base64 key installs nothing.
    for (const QString& key : { QString("not a key"), QString("QUJD"), QString() }) {
        // "QUJD" is valid Base64, but its four characters hold only three bytes, so the length has
        // to be checked as well as the alphabet. QString() still sets the option, to an empty key.
        options.publicKey = key;
        EXPECT_EQ(refresh(), "This build's update key is invalid — compatibility data not updated");
    }
    EXPECT_TRUE(nothingWritten());
}

TEST_F(SelectorRefresh, TransportFailuresAreReportedWithTheirCause)
{
    // A port with nothing listening.
    QTcpServer probe;
    // Port 0 asks the system for a free port. Closing the probe leaves a number that nothing is
    // listening on.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 closed = probe.serverPort();
    probe.close();
    const QString refused = refresh(QStringLiteral("https://127.0.0.1:%1/selectors.json").arg(closed));
    // Only the prefix is compared, since the cause after it comes from the network layer and its
    // wording can vary. The size check below makes sure that some cause follows.
    EXPECT_TRUE(refused.startsWith(failedPrefix)) << refused.toStdString();
    EXPECT_GT(refused.size(), failedPrefix.size());

    // The test's certificate is trusted only where the test says so: with the system's trust
    // store the same server is refused.
    const QByteArray newer = packText(13, "newer");
    serve(newer, keys->signBase64(newer, 0));
    options.tls.reset();
    const QString untrusted = refresh();
    EXPECT_TRUE(untrusted.startsWith(failedPrefix)) << untrusted.toStdString();
    EXPECT_TRUE(nothingWritten());
}

TEST_F(SelectorRefresh, OverlappingRefreshesTakeTurns)
{
    const QByteArray newer = packText(13, "newer");
    serve(newer, keys->signBase64(newer, 0));
    const QString address = server->url("/selectors.json");

    // Both calls return at once with a future, and either may go first. The one that goes second
    // has to find version 13 already in use; if both compared versions before either had
    // installed, both would report an update and the second expectation below would fail.
    QFuture<QString> first = SelectorStore::updateFromRemote(address, options);
    QFuture<QString> second = SelectorStore::updateFromRemote(address, options);
    // The server lives on this thread: keep its events flowing while the pool works.
    QDeadlineTimer deadline(30'000);
    while (!(first.isFinished() && second.isFinished()) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // result() blocks until its future is done. Waiting there would stop this thread's events, and
    // with them the server the refresh depends on, so both must be finished first.
    ASSERT_TRUE(first.isFinished() && second.isFinished());

    // The order of the two answers isn't fixed, so they are looked up in the list rather than by
    // position.
    const QStringList answers { first.result(), second.result() };
    EXPECT_TRUE(answers.contains("Compatibility data updated to v13 (newer)"))
        << answers.join(" | ").toStdString();
    EXPECT_TRUE(answers.contains("Compatibility data is already up to date (v13)"))
        << answers.join(" | ").toStdString();
    EXPECT_EQ(readAll(SelectorStore::overrideURL()), newer);
}

TEST(SelectorStoreDeathTest, NeitherCopyReadableStopsTheProgram)
{
    // In this style the child process runs the test again from its start up to the death
    // statement, so the broken file is written there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString folder = larkspan::testing::currentHome().path();
    QFile broken(folder + "/broken.json");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // This is valid JSON with a version but without the rest of a pack, so it fails at decoding,
    // not at parsing.
    broken.write("{ \"packVersion\": 1 }");
    broken.close();

    // The download comes first and the shipped copy second: here one is missing and the other is
    // broken.
    const SelectorStore::Locations neither { folder + "/missing.json", folder + "/broken.json" };
    EXPECT_DEATH(SelectorStore::load(neither), "Larkspan: bundled selectors.json missing or invalid");
    // Here the download is broken and no shipped path is given at all, which must end the same
    // way.
    const SelectorStore::Locations noBundle { folder + "/broken.json", std::nullopt };
    EXPECT_DEATH(SelectorStore::load(noBundle), "Larkspan: bundled selectors.json missing or invalid");
}
