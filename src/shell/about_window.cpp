/*
 * Builds the About window's content and hands it to the window presenter under a fixed id. Opening
 * it first makes sure the application has an icon, then passes a callback that creates the view.
 * The view lays out its labels once and gives three of them object names that the tinting step
 * looks up again. That step runs at the end of construction and after each application palette
 * change, so the dimmed texts follow the theme.
 */
#include "shell/about_window.h"

#include "endpoint/updater.h"
#include "panels/window_presenter.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace larkspan {

const QString AboutWindow::id = QStringLiteral("about");
const QString AboutView::tagline = QStringLiteral("Preset messages and host controls for live workshops.");
const QString AboutView::notice = QStringLiteral("© 2026 The Larkspan developers");

namespace {

constexpr int iconSide = 96;

// The parent owns the label, so callers keep the pointer only to name it and add it to the layout.
QLabel* text(const QString& s, const QFont& font, QWidget* parent)
{
    auto* label = new QLabel(s, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(font);
    return label;
}

// The colour comes from the application's palette, not the label's own, so tinting again starts
// from the current theme rather than from an already dimmed colour.
void tintText(QLabel* label, Foreground level)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, Typography::foreground(level, QGuiApplication::palette()));
    label->setPalette(p);
}

} // namespace

// An icon that is already set wins. A null resource icon is returned but not installed, so a later
// call tries again.
QIcon applicationIcon()
{
    if (!QApplication::windowIcon().isNull())
        return QApplication::windowIcon();
    const QIcon icon = Symbols::appIcon();
    if (!icon.isNull())
        QApplication::setWindowIcon(icon);
    return icon;
}

QString AboutView::versionText()
{
    return QStringLiteral("Version ") + Updater::currentVersion();
}

AboutView::AboutView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    layout->setContentsMargins(24, 24, 24, 24);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("icon"));
    icon->setAlignment(Qt::AlignHCenter);
    // The size is in logical pixels: at a device pixel ratio of 2, 96 asks for a 192-pixel image,
    // which keeps the icon sharp.
    icon->setPixmap(applicationIcon().pixmap(QSize(iconSide, iconSide), devicePixelRatioF()));
    layout->addWidget(icon);

    auto* name = text(QStringLiteral("Larkspan"), Typography::font(TextStyle::title2, QFont::Bold), this);
    name->setObjectName(QStringLiteral("name"));
    layout->addWidget(name);

    auto* version = text(versionText(), Typography::font(TextStyle::caption), this);
    version->setObjectName(QStringLiteral("version"));
    layout->addWidget(version);

    auto* line = text(tagline, Typography::font(TextStyle::callout), this);
    line->setObjectName(QStringLiteral("tagline"));
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);

    // Takes up the spare height, which keeps the notice at the bottom edge.
    layout->addStretch();

    auto* small = text(notice, Typography::font(TextStyle::caption2), this);
    small->setObjectName(QStringLiteral("notice"));
    layout->addWidget(small);
    // Must come after the labels are named, because it finds them by name and uses the results
    // without a null check.
    applyAppearance();
}

// The names here must match those set in the constructor; rename them together.
void AboutView::applyAppearance()
{
    tintText(findChild<QLabel*>(QStringLiteral("version")), Foreground::secondary);
    tintText(findChild<QLabel*>(QStringLiteral("tagline")), Foreground::secondary);
    tintText(findChild<QLabel*>(QStringLiteral("notice")), Foreground::tertiary);
}

void AboutView::changeEvent(QEvent* event)
{
    // The tints are fixed colours worked out from the application palette, so they go stale when
    // it changes and are computed again here.
    if (event->type() == QEvent::ApplicationPaletteChange)
        applyAppearance();
    QWidget::changeEvent(event);
}

void AboutWindow::show()
{
    show(WindowPresenter::shared());
}

void AboutWindow::show(WindowPresenter& presenter)
{
    // Called for its side effect: the window icon is installed before the presenter is asked for
    // the window.
    applicationIcon();
    presenter.show(id, QString(), QSize(280, 340), [] { return new AboutView; });
}

} // namespace larkspan
