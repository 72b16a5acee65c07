#pragma once

#include <functional>
#include <QString>

namespace larkspan::platform {

// Makes this executable the desktop's handler of "larkspan:" links: a hidden desktop entry in
// $XDG_DATA_HOME/applications, chosen as the default handler of x-scheme-handler/larkspan with
// xdg-mime. The desktop's opener (xdg-open) then starts `<executable> <link>`, which hands the
// link to the running copy.
class UrlSchemeRegistration {
public:
    static inline const QString entryName = QStringLiteral("com.quorvane.larkspan.desktop");
    static inline const QString mimeType = QStringLiteral("x-scheme-handler/larkspan");

    // The entry's text for that executable and icon file.
    static QString desktopEntry(const QString& executable, const QString& icon);
    // The executable as the first word of Exec: as it is, or quoted and escaped when it holds a
    // character the desktop's rules reserve (the generic xdg-open takes the first word
    // literally, quotes included, so nothing is quoted that need not be).
    static QString execWord(const QString& executable);

    // Where the entry goes: $XDG_DATA_HOME/applications/<entryName>.
    static QString entryPath();

    // Writes the entry when it is missing or differs (another executable, another icon) and
    // then, without waiting, asks xdg-mime to make it the default handler; an entry already in
    // place leaves the host's own choice of handler alone. `problem` gets one sentence when
    // the entry cannot be written or xdg-mime fails. Main thread. Answers whether it wrote.
    static bool ensure(const QString& executable, const QString& icon,
        std::function<void(const QString& problem)> problem = {});
};

} // namespace larkspan::platform
