#pragma once

#include <functional>
#include <QLabel>
#include <QWidget>

namespace larkspan {

// A people view that may show nothing at all. It says when it has rebuilt, so the slot holding
// it shows exactly while it has content and the panel around it can measure itself again.
class PeopleSection : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    bool hasContent() const { return hasContent_; }

Q_SIGNALS:
    // After a rebuild that shows something or hides what showed: the content, its size or its
    // presence may have changed.
    void contentChanged();

protected:
    // Shows or hides the section (once it has a parent) and tells the panel.
    void announce(bool hasContent);
    bool event(QEvent* event) override;

private:
    bool hasContent_ = false;
};

// Puts the section into an empty slot of a panel (a widget with a box layout). The slot shows
// only while the section has content, so an empty section takes no space and no spacing;
// `remeasure` runs after every change.
void placeInPanelSlot(QWidget* slot, PeopleSection* section, std::function<void()> remeasure);

// One line of text cut in the middle when it does not fit ("Alexandra … Smith").
class MiddleElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit MiddleElidedLabel(const QString& text, QWidget* parent = nullptr);
    QString fullText() const { return full_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();
    QString full_;
};

} // namespace larkspan
