#pragma once

#include "producer/producer_readiness.h"
#include "ui/settings_tab_tag.h"
#include "ui/view_scheduler.h"

#include <functional>
#include <optional>
#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

namespace larkspan {

class ActionRunner;

// What a tile or a card's button does.
enum class HomeAction {
    none,
    showOnboarding, // the first-run window, which walks through the permission
    producerTab, // the AI Producer tab
    openLinksFile, // "current-workshop.md" in its default application
};

enum class HomeTint { green, red, orange, secondary };

// Everything the Home tab shows is computed from this, afresh at every drawing.
struct HomeInputs {
    bool axTrusted = true;
    bool meetingLive = false;
    QString platformStatus;
    QString agentConnState;
    ProducerReadiness readiness;
    bool linksFileStale = false;
    QString barComboText;
    QString panelComboText;
    // The desktop gives Larkspan global hotkeys: only then do texts name a combination.
    bool globalHotkeys = true;
};

struct HomeTile {
    QString icon;
    HomeTint tint = HomeTint::secondary;
    QString title;
    QString detail;
    bool actionable = false;
    HomeAction action = HomeAction::none;

    QString accessibleLabel() const { return title + QStringLiteral(": ") + detail; }
};

struct HomeCard {
    QString icon;
    QString title; // also the card's identity
    QString body;
    QString button;
    bool urgent = false;
    HomeAction action = HomeAction::none;
};

// Permission, Meeting, AI Producer.
QList<HomeTile> homeTiles(const HomeInputs& in);
// Every card whose condition holds, in order (the tab shows the first two).
QList<HomeCard> homeCards(const HomeInputs& in);
QList<HomeCard> shownCards(const HomeInputs& in);
// The checklist's "Summon the panel" row: its caption and its button's title. Without global
// hotkeys it names the command to bind in the desktop's keyboard settings, not a combination.
struct HomeSummonRow {
    QString caption;
    QString button;
};
HomeSummonRow summonPanelRow(const HomeInputs& in);

// "Before you go live" shows only when no card is left.
bool showsChecklist(const HomeInputs& in);
// Its "Update today's links" row, only for a connected producer.
bool checklistHasLinksRow(const HomeInputs& in);

// The day's links file ("current-workshop.md" in the producer folder) was last changed before
// today. A missing or unreadable file, or one without a date, counts as up to date.
bool linksFileStale(const QString& producerFolder, const QDate& today = QDate::currentDate());
QString linksFilePath(const QString& producerFolder);

// What the Home tab does outside itself. Every empty one gets the application's own.
struct HomeTabServices {
    std::function<void()> refresh; // runner.refreshPlatformStatus()
    std::function<void()> showOnboarding; // Onboarding::show(runner)
    std::function<void(SettingsTabTag tab)> selectTab; // SettingsNav::shared()
    std::function<QString()> producerFolder; // producerSetup::folderPath()
    std::function<QDate()> today; // the local date now
    ViewScheduler after; // the 2 s refresh
};

// The Home tab's state and commands: the inputs read from the runner, the test caption, and the
// status refresh that runs every 2 s while the tab is on screen. Main thread only.
class HomeTabModel : public QObject {
    Q_OBJECT
public:
    explicit HomeTabModel(ActionRunner& runner, HomeTabServices services = {}, QObject* parent = nullptr);
    ~HomeTabModel() override;

    HomeInputs inputs() const;
    const QString& checklistStatus() const { return checklistStatus_; }
    // The test row's caption: the last outcome, else what the test does.
    QString testCaption() const;

    void perform(HomeAction action);
    // "Test": a dry run of the first message with text.
    void runTest();
    // "Open folder": the producer folder in the file manager.
    void revealProducerFolder();
    // The panel button of the checklist.
    void togglePanel();

    // The tab came on screen or left it: the 2 s refresh runs only in between.
    void setOnScreen(bool onScreen);
    bool isRefreshing() const { return onScreen_; }
    // The application became active: refresh while on screen.
    void applicationActivated();
    // The checklist came on screen: it takes the current result at once.
    void setChecklistOnScreen(bool onScreen);

Q_SIGNALS:
    void changed();

private:
    void tick();
    void takeResult();

    ActionRunner& runner_;
    HomeTabServices services_;
    QString checklistStatus_;
    bool onScreen_ = false;
    bool checklistOnScreen_ = false;
    dispatch::Cancellable nextTick_;
};

} // namespace larkspan
