// The Vault tab's filter on a real X server with a large vault: every letter typed shows at once,
// and the list that follows is the one the search has always given.
#include "spin_until.h"
#include "vault/views/vault_tab.h"
#include "vault_views_fixture.h"
#include "x_display.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace larkspan {
namespace {

QList<Asset> largeVault(int count)
{
    static const char* const words[] = { "pricing", "intro", "refund", "workshop", "slides", "agenda",
        "breakout", "feedback", "survey", "recording", "worksheet", "policy", "onboarding", "template" };
    QList<Asset> vault;
    vault.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString a = QString::fromLatin1(words[i % 14]);
        const QString b = QString::fromLatin1(words[(i / 14) % 14]);
        vault << item(QStringLiteral("id-%1").arg(i), QStringLiteral("%1 %2 %3").arg(a, b).arg(i),
            QStringLiteral("https://example.com/%1/%2/%3").arg(b, a).arg(i), a + QStringLiteral(", ") + b,
            QStringLiteral("Note %1 about %2").arg(i).arg(b));
    }
    return vault;
}

// From each key's arrival to the first paint that shows its letter in the field.
class KeyToPaint : public QObject {
public:
    explicit KeyToPaint(QLineEdit* field)
        : field_(field)
    {
        field->installEventFilter(this);
        clock_.start();
    }
    QList<qint64> delays; // milliseconds, one a letter

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && !static_cast<QKeyEvent*>(event)->text().isEmpty()) {
            waiting_.append({ clock_.elapsed(), field_->text().size() + 1 });
        } else if (event->type() == QEvent::Paint) {
            while (!waiting_.isEmpty() && waiting_.first().second <= field_->text().size())
                delays << clock_.elapsed() - waiting_.takeFirst().first;
        }
        return false;
    }

private:
    QLineEdit* field_;
    QElapsedTimer clock_;
    QList<std::pair<qint64, qsizetype>> waiting_; // when each key came, and the length it makes
};

TEST(VaultFilterDisplay, EachLetterShowsAtOnceInAFiftyThousandItemVault)
{
    testing::VaultHarness h(largeVault(50'000));
    VaultTab tab(*h.runner);
    tab.resize(640, 480);
    tab.show();
    ASSERT_TRUE(testing::activated(&tab));
    tab.filterField()->setFocus();
    ASSERT_TRUE(testing::waitFor([&] { return tab.filterField()->hasFocus(); }));

    KeyToPaint measured(tab.filterField());
    const QString typed = QStringLiteral("breakout s");
    testing::xdotool({ "type", "--delay", "60", typed });
    ASSERT_TRUE(testing::spinUntil(10, [&] { return measured.delays.size() == typed.size(); }))
        << measured.delays.size() << " letters painted; the field holds "
        << tab.filterField()->text().toStdString();

    QList<qint64> sorted = measured.delays;
    std::sort(sorted.begin(), sorted.end());
    const qint64 median = sorted[sorted.size() / 2];
    std::cout << "[ figures  ] key to paint, ms: " << sorted.first() << " min, " << median << " median, "
              << sorted.last() << " max (" << typed.size() << " letters, 50,000 items)\n";
    // The search once ran inside the key handler: up to 800 ms a letter at this size. A loaded
    // machine delays paints, so the bounds only tell that fault from a slow machine; the figures
    // above are the measurement.
    EXPECT_LE(median, 250);
    EXPECT_LE(sorted.last(), 1500);

    const QList<Asset> expected = VaultTabModel::shownFor(typed, h.vault());
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_TRUE(testing::spinUntil(20, [&] { return tab.rowIds() == idsOf(expected); }))
        << tab.rowIds().size() << " rows shown, " << expected.size() << " expected";
}

} // namespace
} // namespace larkspan
