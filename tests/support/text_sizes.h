#pragma once

// What size the text of a window is drawn at, for the display tests of a large desktop font.

#include "ui/typography.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QStringList>
#include <QWidget>

namespace larkspan::testing {

// Sets the application's font to the desktop's `points` (what a desktop's font setting does)
// for as long as it lives; the font it had before comes back after.
class DesktopFont {
public:
    explicit DesktopFont(qreal points)
        : saved_(QApplication::font())
    {
        QFont font = saved_;
        if (points > 0)
            font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~DesktopFont() { QApplication::setFont(saved_); }
    DesktopFont(const DesktopFont&) = delete;
    DesktopFont& operator=(const DesktopFont&) = delete;

    // The desktop's text size in pixels, as Qt's own controls draw it.
    static int pixels() { return QFontInfo(QApplication::font()).pixelSize(); }
    // The smallest size any text may be at this desktop size: the smallest style's.
    static int smallest() { return textStylePixelSize(TextStyle::caption2, pixels()); }

private:
    QFont saved_;
};

// Every text `root` shows now, with the pixel size it is drawn at, as "size: text" lines for the
// ones below `minimum`; the sizes seen go into `seen` (size → count).
inline QStringList textBelow(QWidget* root, int minimum, QMap<int, int>* seen = nullptr)
{
    QStringList small;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (!w->isVisibleTo(root) && w != root)
            continue;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w))
            text = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            text = button->text();
        else if (auto* line = qobject_cast<QLineEdit*>(w))
            text = line->text().isEmpty() ? line->placeholderText() : line->text();
        else if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
            text = edit->toPlainText().isEmpty() ? edit->placeholderText() : edit->toPlainText();
        if (text.trimmed().isEmpty())
            continue;
        const int pixels = QFontInfo(w->font()).pixelSize();
        if (seen)
            (*seen)[pixels] += 1;
        if (pixels < minimum)
            small << QStringLiteral("%1 px: %2 (%3)")
                         .arg(pixels)
                         .arg(text.left(60), QString::fromLatin1(w->metaObject()->className()));
    }
    return small;
}

// Fails the running test, naming each text, where `root` draws text smaller than the desktop
// font's smallest style, or draws none at all; the sizes it draws come back (size → count).
inline QMap<int, int> expectNoTextBelowTheSmallestStyle(QWidget* root, const QString& where)
{
    QMap<int, int> seen;
    const QStringList small = textBelow(root, DesktopFont::smallest(), &seen);
    EXPECT_TRUE(small.isEmpty()) << where.toStdString() << " (desktop " << DesktopFont::pixels()
                                 << " px, smallest style " << DesktopFont::smallest() << " px):\n"
                                 << small.join(u'\n').toStdString();
    EXPECT_FALSE(seen.isEmpty()) << where.toStdString();
    return seen;
}

} // namespace larkspan::testing
