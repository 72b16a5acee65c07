#pragma once

#include "engine/asset.h"
#include "engine/quick_item.h"
#include "engine/shortcut_keys.h"
#include "engine/skill_config.h"

#include <QList>
#include <QString>

namespace larkspan {

// Where the update check looks when the host has not set another address.
inline constexpr char defaultAppcastURL[] = "https://downloads.larkspan.app/appcast.json";

// Every user setting, with the defaults of a new installation. The JSON key of each field is
// its name; the declaration order is the order in which the document is read.
struct AppSettings {
    QString recipient = QStringLiteral("Everyone");
    QString duplicatePolicy = QStringLiteral("confirm"); // "confirm", "allow" or "block"
    qint64 debounceSeconds = 2;
    qint64 duplicateWindowSeconds = 30;
    qint64 confirmWindowSeconds = 15;
    bool notifications = true;
    QString selectorPackURL; // empty: the built-in address
    QString appcastURL = QString::fromLatin1(defaultAppcastURL);
    bool onboarded = false;
    QString platform = QStringLiteral("auto"); // "auto", "zoom" or "meet"
    bool showDockIcon = false;
    bool globalHotkeyEnabled = true;
    QString panelHotkeyKey = QStringLiteral("s");
    QList<ShortcutModifier> panelHotkeyMods { ShortcutModifier::option, ShortcutModifier::command };
    QString barHotkeyKey = QStringLiteral("k");
    QList<ShortcutModifier> barHotkeyMods { ShortcutModifier::option, ShortcutModifier::command };
    QString quickPanelStyle = QStringLiteral("edge"); // "floating"; any other text means "edge"
    bool surfaceOnArrival = true;
    QList<QuickItem> quickItems;
    bool questionRadar = false;
    bool agentAccess = false;
    QString agentCommand;
    bool agentsMustStage = true;
    QString hostName;
    QString agentKind = QStringLiteral("claude");
    QString agentConnState = QStringLiteral("untested");
    QString agentConnDetail;
    bool producerRehearsed = false;
    QList<SkillConfig> producerSkills;
    QList<Asset> producerAssets;
    bool autoAdmitPeople = false;
    QString waitingRoomMessage = QStringLiteral("Thanks for waiting — we'll let you in shortly.");

    friend bool operator==(const AppSettings&, const AppSettings&) = default;
};

} // namespace larkspan
