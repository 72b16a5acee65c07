#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QString>

namespace larkspan {

// Which of its three forms the tray icon takes: a check mark just after a success, the count
// while audience questions wait, the plain application icon otherwise.
struct TrayIconForm {
    enum class Kind { succeeded, questions, glyph };
    Kind kind = Kind::glyph;
    int count = 0; // the unanswered questions (questions only)

    // The symbol of the overlay, empty where there is none (the count is drawn as text).
    QString symbol() const;
    // A tray item shows no text beside its icon; the count is also in the tooltip.
    QString toolTip() const;

    static TrayIconForm of(bool justSucceeded, int unanswered);
    friend bool operator==(const TrayIconForm&, const TrayIconForm&) = default;
};

// The tray can be light or dark and the icon cannot ask which, so it is the full-colour
// application icon (the violet tile with the white bubble), its tile light enough for a dark
// bar and deep enough for a light one. The states are overlays at the lower right: a green disc
// with a check mark, or the count in a red pill, each ringed in white.
QImage trayIconImage(const TrayIconForm& form, int size);
QIcon trayIcon(const TrayIconForm& form);

// The tile's two gradient colours, top and bottom.
QColor trayTileTop();
QColor trayTileBottom();

} // namespace larkspan
