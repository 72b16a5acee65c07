// The Vault tab against the real endpoint: an agent's POST "/vault" over loopback reaches the
// open tab, and the overview's switch closes the door.

#include "manual_scheduler.h"
#include "vault/views/file_picker.h"
#include "vault/views/vault_copy.h"
#include "vault/views/vault_overview.h"
#include "vault/views/vault_tab.h"
#include "vault_app_endpoint.h"
#include "vault_views_fixture.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>

namespace larkspan {
namespace {

// Runs a shell command while the main thread keeps serving the endpoint's hops to it.
QByteArray runWhileServing(const QString& command)
{
    QProcess process;
    process.start(QStringLiteral("sh"), { QStringLiteral("-c"), command });
    QElapsedTimer waited;
    waited.start();
    while (process.state() != QProcess::NotRunning && waited.elapsed() < 15000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        process.waitForFinished(5);
    }
    return process.readAllStandardOutput();
}

class NoFile : public FilePicker {
public:
    std::optional<QString> chooseFile(QWidget*) override { return std::nullopt; }
};

TEST(VaultTabEndpoint, AnAgentsPostShowsInTheOpenTabUntilTheSwitchIsTurnedOff)
{
    testing::VaultHarness h({ item("p", "Pricing", "https://example.com/pricing") });
    h.changeSettings([](AppSettings& s) { s.agentAccess = true; });

    testing::VaultAppEndpoint endpoint(h);
    ASSERT_TRUE(endpoint.listening());

    VaultTab tab(
        *h.runner, VaultTab::Options { testing::manualScheduler(h.clock), std::make_shared<NoFile>() });
    tab.resize(640, 480);
    tab.show();
    ASSERT_EQ(tab.rowIds(), QStringList { "p" });
    h.commits = 0;

    // The overview's own example, as a host would paste it into a terminal.
    const QString example = vaultCopy::requestExample(endpoint.api.serverPort()) + QStringLiteral(" -s");
    const QJsonObject added = QJsonDocument::fromJson(runWhileServing(example)).object();
    EXPECT_EQ(added.value("added").toInt(), 1) << QJsonDocument(added).toJson().toStdString();
    EXPECT_EQ(added.value("total").toInt(), 2);
    EXPECT_EQ(h.commits, 1);
    ASSERT_EQ(tab.rowIds().size(), 2);
    EXPECT_EQ(h.vault().constLast().title, QStringLiteral("Cap table basics"));
    EXPECT_EQ(tab.rowIds().constLast(), h.vault().constLast().id);
    EXPECT_EQ(tab.overview()->countText(), QStringLiteral("2 saved"));

    // Off in the overview: saved at once, and the next agent request is turned away.
    tab.overview()->agentSwitch()->click();
    EXPECT_FALSE(h.settings().agentAccess);
    EXPECT_EQ(h.commits, 2);
    const QString another
        = QStringLiteral("curl -s -X POST http://127.0.0.1:%1/vault -d "
                         "'{\"items\":[{\"title\":\"Refunds\",\"url\":\"https://example.com/r\"}]}'")
              .arg(endpoint.api.serverPort());
    const QJsonObject refused = QJsonDocument::fromJson(runWhileServing(another)).object();
    EXPECT_TRUE(refused.value("error").toString().startsWith(QStringLiteral("Agent access is off")))
        << QJsonDocument(refused).toJson().toStdString();
    EXPECT_EQ(h.commits, 2);
    EXPECT_EQ(tab.rowIds().size(), 2);
    EXPECT_EQ(h.savedVault(), h.vault());
    endpoint.api.stop();
}

} // namespace
} // namespace larkspan
