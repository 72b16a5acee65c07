#pragma once

#include <optional>
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace larkspan {

// The words and limits by which the meeting engines recognise the meeting applications'
// windows, menus, buttons and chat: data, not code, so a new selectors.json mends the
// application when Zoom or Google Meet change their wording. Plain values, copied freely.
struct SelectorPack {
    struct Zoom {
        QString bundleId;
        QStringList meetingWindowPrefixes;
        QStringList meetingMenuTitles;
        QStringList meetingWindowHints;
        QStringList chatWindowTitleContains;
        friend bool operator==(const Zoom&, const Zoom&) = default;
    };

    struct Chat {
        QStringList sendButtonLabels;
        QStringList chatMenuMustContain;
        QStringList chatMenuOpenWords;
        QStringList composerRoles;
        QStringList recipientEveryoneVariants = builtInEveryoneVariants();
        QStringList recipientLabelVariants = builtInLabelVariants();

        // What stands in when a copy leaves a list out (or gives null): the words Zoom shows
        // for "Everyone" and for the recipient row's label in the languages it ships.
        static QStringList builtInEveryoneVariants();
        static QStringList builtInLabelVariants();
        friend bool operator==(const Chat&, const Chat&) = default;
    };

    struct Depths {
        qint64 scanFast = 0;
        qint64 composerMax = 0;
        qint64 recipientMax = 0;
        qint64 menuMax = 0;
        friend bool operator==(const Depths&, const Depths&) = default;
    };

    struct HostTools {
        QStringList buttonPrefixes;
        QStringList waitingRoomCheckbox;
        QStringList lockCheckbox;
        QStringList advancedTabLabels;
        QStringList advancedListMarker;
        QStringList advancedShareEntry;
        QStringList whoCanSharePrefixes;
        QStringList whoHostOnly;
        QStringList whoEveryone;
        QStringList backButtonPrefixes;
        friend bool operator==(const HostTools&, const HostTools&) = default;
    };

    struct Share {
        QStringList shareButtonLabels;
        QStringList pickerWindowTitles;
        QStringList computerAudioTilePrefixes;
        QStringList confirmComputerAudioPrefixes;
        QStringList tabSwitchLabels;
        QStringList stopShareMenuItemContains;
        QStringList stopShareButtonContains;
        friend bool operator==(const Share&, const Share&) = default;
    };

    struct MoreMenu {
        QStringList buttonPrefixes;
        QStringList windowTitlePrefixes;
        QStringList pollsItemPrefixes;
        QStringList livestreamItemPrefixes;
        QStringList livestreamCustomPrefixes;
        QStringList pollsWindowMarkers;
        QStringList submenuWindowTitles;
        friend bool operator==(const MoreMenu&, const MoreMenu&) = default;
    };

    // Defaults are the built-in Google Meet values, used when a copy has no "meet" section.
    struct Meet {
        QStringList browserBundleIds { QStringLiteral("com.google.Chrome") };
        QStringList windowTitleContains { QStringLiteral("Meet - "), QStringLiteral("meet.google.com") };
        QStringList chatToggleLabels { QStringLiteral("Chat with everyone") };
        QStringList composerLabels { QStringLiteral("Send a message") };
        QStringList sendButtonLabels { QStringLiteral("Send a message") };
        QStringList inCallMarkers { QStringLiteral("Leave call"), QStringLiteral("Chat with everyone") };
        qint64 maxDepth = 26;
        // The chat's list of messages, by its label, and the name its sender headers show over
        // the host's own posts. Optional in a copy: an older one keeps these.
        QStringList messageListLabels { QStringLiteral("Chat messages") };
        QStringList ownSenderNames { QStringLiteral("You") };
        friend bool operator==(const Meet&, const Meet&) = default;
    };

    // Defaults are the built-in harvest limits, used when a copy has no "radar" section.
    struct Radar {
        qint64 maxDepth = 16;
        qint64 maxTexts = 400;
        QStringList headerContains { QStringLiteral(" to ") };
        friend bool operator==(const Radar&, const Radar&) = default;
    };

    // Which Linux executable is which application, in the identifiers above; the built-in table
    // stands in when a copy has no "linuxExecutables" section.
    static QMap<QString, QString> builtInLinuxExecutables();

    qint64 packVersion = 0;
    QString packDate;
    std::optional<QString> notes;
    Zoom zoom;
    Chat chat;
    Depths depths;
    HostTools hostTools;
    Share share;
    MoreMenu moreMenu;
    Meet meet;
    Radar radar;
    QMap<QString, QString> linuxExecutables = builtInLinuxExecutables();

    friend bool operator==(const SelectorPack&, const SelectorPack&) = default;
};

namespace selectorPack {

// Decodes one copy of selectors.json: a complete pack, or none when the copy is unreadable
// (not JSON, not an object, a required key missing, null or of another type, a list element
// that is not a string, an integer that does not fit 64 bits). There is no partial result.
// `error`, when given, receives one line saying what was wrong, for the refresh's sentence.
std::optional<SelectorPack> decode(const QByteArray& bytes, QString* error = nullptr);

} // namespace selectorPack
} // namespace larkspan
