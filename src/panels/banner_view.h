#pragma once

#include "panels/hud_background.h"

#include <optional>
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QWidget>

class QLabel;

namespace larkspan {

// The three kinds of banner, differing only in symbol and colour.
enum class BannerKind { failure, warning, info };

namespace banner {

constexpr int maxWidth = 380;
constexpr int maxLines = 3;
constexpr int spacing = 8;
constexpr int paddingX = 14;
constexpr int paddingY = 10;
constexpr int radius = 12;
constexpr int screenInset = 16;
constexpr int iconSide = 16;

QString symbol(BannerKind kind);
QColor tint(BannerKind kind, bool dark); // red, orange, purple

// The banner's top-left corner: 16 points inside the top-right corner of the available area;
// none without a screen.
std::optional<QPointF> origin(QSize size, std::optional<QRectF> available);

// The message as shown: wrapped to the width, at most three lines, the third ending in an
// ellipsis when the message goes on.
QString fitLines(const QString& message, const QFont& font, int width);

} // namespace banner

// The banner's content: the kind's symbol in its colour beside the message, on a rounded
// translucent background. Takes neither the keyboard nor the mouse.
class BannerView : public HUDBackground {
    Q_OBJECT
public:
    BannerView(BannerKind kind, const QString& message, QWidget* parent = nullptr);

    BannerKind kind() const { return kind_; }
    QString shownText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyAppearance();
    BannerKind kind_;
    QLabel* icon_;
    QLabel* text_;
};

} // namespace larkspan
