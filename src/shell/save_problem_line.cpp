#include "shell/save_problem_line.h"

#include "engine/preset_store.h"

namespace larkspan {

SaveProblemLine::SaveProblemLine(PresetStore& store, QWidget* parent)
    : TintedLabel(QString(), TextStyle::callout, Foreground::primary, parent)
    , store_(store)
{
    setObjectName(QStringLiteral("saveProblem"));
    setAccessibleName(QStringLiteral("Saving problem"));
    setTint(TintedLabel::brand(BrandRole::warnText));
    setWordWrap(true);
    setTextFormat(Qt::PlainText); // the reason comes from the system, shown as it is
    setContentsMargins(12, 8, 12, 8);
    connect(&store_, &PresetStore::saveProblemChanged, this, &SaveProblemLine::follow);
    follow();
}

void SaveProblemLine::follow()
{
    const std::optional<QString>& problem = store_.saveProblem();
    setText(problem ? saveFailureSentence(*problem) : QString());
    setHidden(!problem);
    fitWindow();
}

void SaveProblemLine::showEvent(QShowEvent* event)
{
    TintedLabel::showEvent(event);
    fitWindow();
}

void SaveProblemLine::fitWindow()
{
    QWidget* frame = window();
    // Until the window is up there is nothing to size; its showing calls again. A window the host
    // can size keeps its size: its tabs scroll under the line.
    if (frame == this || (!frame->isVisible() && grownBy_ == 0))
        return;
    if (frame->minimumSize() != frame->maximumSize() && grownBy_ == 0)
        return;
    const int wanted = isHidden() ? 0 : heightForWidth(frame->width());
    const int delta = wanted - grownBy_;
    if (delta == 0)
        return;
    grownBy_ = wanted;
    frame->setFixedSize(frame->width(), frame->height() + delta);
}

} // namespace larkspan
