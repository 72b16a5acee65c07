/*
 * Builds a page with a diagnostics section and an updates section, both driven by a model it owns.
 * Buttons and fields call the model directly; its changed signal runs render(), which refreshes
 * texts, visibility and enabled states. The diagnostic rows take a separate path: revealedChanged
 * rebuilds them when they are to appear, then fades them in or out. That order matters, because
 * fadeRows() animates whatever rows_ holds at that moment. The fade shares rows_, fade_ and
 * fadingIn_ with settleAnimations(), which jumps to the end state.
 */
#include "shell/help_tab.h"

#include "platform/user_session.h"
#include "runner/action_runner.h"
#include "shell/support_address.h"
#include "ui/brand.h"
#include "ui/clickable_disclosure.h"
#include "ui/motion_effect.h"
#include "ui/panel_labels.h"
#include "ui/typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace larkspan {

namespace {

constexpr double rowFadeSeconds = 0.2;
constexpr double rowStagger = 0.12;

// A rounded box of the grouped form, in the card fill.
class FormBox : public QWidget {
public:
    FormBox() { setAttribute(Qt::WA_StyledBackground, false); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Brand::color(BrandRole::cardFill, Brand::isDark(palette())));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

// One section of the grouped form: its header, the box, its footer.
QWidget* formSection(const QString& header, QWidget* content, const QString& footer)
{
    // Created without a parent, like the other pieces of this page: adding a widget to a layout
    // gives it the parent that later deletes it.
    auto* section = new QWidget;
    auto* v = new QVBoxLayout(section);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    v->addWidget(panelLabel(
        header, Typography::font(TextStyle::headline), Typography::foreground(Foreground::primary)));
    auto* box = new FormBox;
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(12, 10, 12, 10);
    inner->addWidget(content);
    v->addWidget(box);
    if (!footer.isEmpty())
        v->addWidget(panelLabel(footer, Typography::font(TextStyle::caption),
            Typography::foreground(Foreground::secondary), { .wrap = true }));
    return section;
}

QWidget* diagRowWidget(const DiagRow& row)
{
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    // Starts from the failed look, a red cross, and replaces it when the row is ok (green check)
    // or when a false result is no fault (grey minus). ok is tested first, so neutralWhenFalse has
    // no effect on a row that passed.
    QString symbol = QStringLiteral("xmark.circle.fill");
    QColor tint = Typography::system(SystemColor::red);
    if (row.ok) {
        symbol = QStringLiteral("checkmark.circle.fill");
        tint = Typography::system(SystemColor::green);
    } else if (row.neutralWhenFalse) {
        symbol = QStringLiteral("minus.circle");
        tint = Typography::foreground(Foreground::secondary);
    }
    auto* icon = symbolLabel(symbol, 14, tint);
    h->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(panelLabel(
        row.label, Typography::font(TextStyle::body), Typography::foreground(Foreground::primary)));
    texts->addWidget(panelLabel(row.detail, Typography::font(TextStyle::caption),
        Typography::foreground(Foreground::secondary), { .wrap = true }));
    h->addLayout(texts, 1);
    w->setAccessibleName(row.label + QStringLiteral(": ") + row.detail);
    return w;
}

QPushButton* linkButton(const QString& title, const QString& address)
{
    auto* b = new QPushButton(title);
    // An address that forms no URL makes the button do nothing.
    QObject::connect(b, &QPushButton::clicked, b, [address] {
        if (const auto link = linkOf(address))
            platform::userSession().workspace().openUrl(*link);
    });
    return b;
}

} // namespace

HelpTab::HelpTab(ActionRunner& runner, HelpTabServices services, QWidget* parent)
    : QWidget(parent)
    , model_(runner.store(), std::move(services))
{
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(18);

    // --- Something not working?
    auto* diagnostics = new QWidget;
    auto* d = new QVBoxLayout(diagnostics);
    d->setContentsMargins(0, 0, 0, 0);
    d->setSpacing(8);
    d->addWidget(
        panelLabel(QStringLiteral("Run this during a meeting — it checks everything Larkspan needs."),
            Typography::font(TextStyle::callout), Typography::foreground(Foreground::secondary),
            { .wrap = true }));
    auto* controls = new QHBoxLayout;
    controls->setSpacing(8);
    runButton_ = new QPushButton(QStringLiteral("Run diagnostics"));
    runSpinner_ = new MiniSpinner;
    auto* logButton = new QPushButton(QStringLiteral("Open activity log"));
    copyButton_ = new QPushButton(QStringLiteral("Copy report for support"));
    controls->addWidget(runButton_);
    controls->addWidget(runSpinner_);
    controls->addWidget(logButton);
    controls->addWidget(copyButton_);
    controls->addStretch();
    d->addLayout(controls);
    rowsLayout_ = new QVBoxLayout;
    rowsLayout_->setSpacing(4);
    d->addLayout(rowsLayout_);
    auto* links = new QHBoxLayout;
    links->addWidget(linkButton(QStringLiteral("Open the help page…"), helpPageAddress));
    links->addWidget(linkButton(QStringLiteral("Contact support…"), supportContactAddress));
    links->addStretch();
    auto* privacy = linkButton(QStringLiteral("Privacy…"), privacyPolicyAddress);
    privacy->setFlat(true);
    privacy->setCursor(Qt::PointingHandCursor);
    {
        QPalette p = privacy->palette();
        p.setColor(QPalette::ButtonText, Brand::color(BrandRole::accent));
        privacy->setPalette(p);
    }
    links->addWidget(privacy);
    d->addLayout(links);
    column->addWidget(formSection(QStringLiteral("Something not working?"), diagnostics,
        QStringLiteral(
            "Writing to support? Run diagnostics during a meeting and paste the report — it lists what "
            "Larkspan could find, never what anyone wrote.")));

    // --- Updates
    auto* updates = new QWidget;
    auto* u = new QVBoxLayout(updates);
    u->setContentsMargins(0, 0, 0, 0);
    u->setSpacing(8);
    versionLine_
        = panelLabel({}, Typography::font(TextStyle::callout), Typography::foreground(Foreground::secondary));
    versionLine_->setObjectName(QStringLiteral("versionLine"));
    u->addWidget(versionLine_);
    auto* checkRow = new QHBoxLayout;
    checkRow->setSpacing(8);
    checkButton_ = new QPushButton;
    checkSpinner_ = new MiniSpinner;
    updateStatus_ = panelLabel({}, Typography::font(TextStyle::caption),
        Typography::foreground(Foreground::secondary), { .wrap = true });
    checkRow->addWidget(checkButton_);
    checkRow->addWidget(checkSpinner_);
    checkRow->addWidget(updateStatus_, 1);
    // Takes the room the status line leaves while it is hidden, so the button keeps its size.
    checkRow->addStretch(0);
    u->addLayout(checkRow);
    packStatus_ = panelLabel({}, Typography::font(TextStyle::caption),
        Typography::foreground(Foreground::secondary), { .wrap = true });
    u->addWidget(packStatus_);
    auto* fields = new QWidget;
    auto* f = new QVBoxLayout(fields);
    f->setContentsMargins(0, 6, 0, 0);
    f->setSpacing(6);
    // The two address fields are filled from the model once, here. render() leaves them alone, so
    // it cannot overwrite text while someone types, but it also does not show a value changed
    // elsewhere.
    packField_ = new QLineEdit(model_.selectorPackURL());
    packField_->setPlaceholderText(QStringLiteral("Compatibility data URL"));
    packField_->setAccessibleName(QStringLiteral("Compatibility data URL"));
    feedField_ = new QLineEdit(model_.appcastURL());
    feedField_->setPlaceholderText(QStringLiteral("App update feed URL"));
    feedField_->setAccessibleName(QStringLiteral("App update feed URL"));
    f->addWidget(packField_);
    f->addWidget(feedField_);
    f->addWidget(panelLabel(QStringLiteral("Leave the first one blank unless support gave you a URL."),
        Typography::font(TextStyle::caption), Typography::foreground(Foreground::secondary),
        { .wrap = true }));
    sources_
        = new ClickableDisclosure(QStringLiteral("Update sources (only change if support asks)"), fields);
    sources_->setFont(Typography::font(TextStyle::callout));
    u->addWidget(sources_);
    column->addWidget(formSection(QStringLiteral("Updates"), updates,
        QStringLiteral(
            "When Zoom or Meet change their apps, compatibility data fixes Larkspan in seconds — no new "
            "app version needed.")));
    column->addStretch();

    scroll->setWidget(page);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(runButton_, &QPushButton::clicked, &model_, &HelpTabModel::runDiagnostics);
    connect(logButton, &QPushButton::clicked, &model_, &HelpTabModel::openActivityLog);
    connect(copyButton_, &QPushButton::clicked, &model_, &HelpTabModel::copyReport);
    connect(checkButton_, &QPushButton::clicked, &model_, &HelpTabModel::checkForUpdates);
    connect(packField_, &QLineEdit::textEdited, &model_, &HelpTabModel::setSelectorPackURL);
    connect(feedField_, &QLineEdit::textEdited, &model_, &HelpTabModel::setAppcastURL);
    connect(sources_, &ClickableDisclosure::expandedChanged, &model_, &HelpTabModel::setShowPackURL);
    connect(&model_, &HelpTabModel::changed, this, &HelpTab::render);
    // Rows are rebuilt only on the way in, so they show the current results. On the way out the
    // existing rows fade and stay in the layout, transparent, until the next rebuild deletes them.
    connect(&model_, &HelpTabModel::revealedChanged, this, [this](bool in) {
        if (in)
            rebuildRows();
        fadeRows(in);
    });
    // Sets the first texts and hides the spinners if nothing is running; it needs every widget
    // above to exist.
    render();
}

void HelpTab::render()
{
    runButton_->setEnabled(!model_.diagRunning());
    runSpinner_->setVisible(model_.diagRunning());
    copyButton_->setVisible(!model_.supportReport().isEmpty());
    versionLine_->setText(model_.versionLine());
    checkButton_->setText(
        model_.checkingUpdates() ? QStringLiteral("Checking…") : QStringLiteral("Check for updates"));
    checkButton_->setEnabled(!model_.checkingUpdates());
    checkSpinner_->setVisible(model_.checkingUpdates());
    updateStatus_->setText(model_.updateStatus());
    updateStatus_->setVisible(!model_.updateStatus().isEmpty());
    packStatus_->setText(model_.packStatus());
    packStatus_->setVisible(!model_.packStatus().isEmpty());
    // The disclosure reports its own changes back to the model, so it is touched only when the two
    // differ; this keeps a user's click from being applied a second time.
    if (sources_->isExpanded() != model_.showPackURL())
        sources_->setExpanded(model_.showPackURL());
}

void HelpTab::rebuildRows()
{
    // The running fade is cancelled before its rows are deleted. rows_ holds plain pointers, so it
    // has to be cleared straight after the deletion.
    fade_.cancel();
    qDeleteAll(rows_);
    rows_.clear();
    for (const DiagRow& row : model_.diag()) {
        QWidget* w = diagRowWidget(row);
        w->setObjectName(QStringLiteral("diagRow"));
        // Starts the row invisible, so it does not flash before the fade, and gives fadeRows() a
        // starting opacity of 0.
        MotionEffect::on(w)->setOpacity(0);
        rowsLayout_->addWidget(w);
        rows_ << w;
    }
}

void HelpTab::fadeRows(bool in)
{
    fadingIn_ = in;
    // The animation can outlast a row, so it holds guarded pointers, which turn null when the
    // widget is deleted and are then skipped.
    QList<QPointer<QWidget>> rows;
    QList<double> from;
    for (QWidget* row : std::as_const(rows_)) {
        rows << row;
        const auto* effect = qobject_cast<MotionEffect*>(row->graphicsEffect());
        // Each row starts from the opacity it has now, so a fade that reverses halfway does not
        // jump. A row without the effect is fully shown, hence 1.0.
        from << (effect ? effect->opacity() : 1.0);
    }
    // One clock for all the rows: each starts its ease-out a stagger after the one above.
    const MotionTiming ease = easeOutTiming(rowFadeSeconds);
    // The last row's delay plus one fade: four rows take 0.12 * 3 + 0.2 = 0.56 seconds. With no
    // rows, max() keeps the count from going to -1 and the length stays 0.2.
    const double seconds = rowStagger * std::max<qsizetype>(0, rows.size() - 1) + rowFadeSeconds;
    // The shared clock runs linearly so that p * seconds is elapsed time; the ease-out is applied
    // to each row separately below.
    fade_ = motion_.run({ seconds, QEasingCurve(QEasingCurve::Linear) },
        [rows, from, in, seconds, curve = ease.curve](double p) {
            const double t = p * seconds;
            for (int i = 0; i < rows.size(); ++i) {
                if (!rows[i])
                    continue;
                // The row's own progress, held between 0 and 1. With four rows at 0.28 seconds,
                // row 0 gives 1.4 and is held at 1, row 1 gives 0.8, row 2 gives 0.2, and row 3 is
                // negative, so it waits at 0.
                const double local = std::clamp((t - rowStagger * i) / rowFadeSeconds, 0.0, 1.0);
                // Moves from the starting opacity towards the target: a row that was at 0.4 and is
                // fading out has 0.4 + (0 - 0.4) * 0.5 = 0.2 when the curve gives 0.5.
                const double opacity = from[i] + ((in ? 1.0 : 0.0) - from[i]) * curve.valueForProgress(local);
                // A fully shown row draws without the effect.
                if (in && opacity >= 1.0)
                    MotionEffect::clear(rows[i]);
                else
                    MotionEffect::on(rows[i])->setOpacity(opacity);
            }
        });
}

// Skips to the state the last fade was heading for, as fadingIn_ recorded it. The fade is
// cancelled first, so that no later step of it changes the opacities set here. Shown rows lose the
// effect and hidden ones keep it at 0, just as a finished fade leaves them.
void HelpTab::settleAnimations()
{
    fade_.cancel();
    for (QWidget* row : std::as_const(rows_)) {
        if (fadingIn_)
            MotionEffect::clear(row);
        else
            MotionEffect::on(row)->setOpacity(0);
    }
}

} // namespace larkspan
