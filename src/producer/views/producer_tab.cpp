/*
 * Builds the settings tab once and from then on pours fresh state into the same widgets. The
 * constructor lays out the intro, the readiness card and the three steps, and connects the model:
 * its changed signal runs refresh, its configsReset signal runs rebuildCards. A refresh takes one
 * ProducerTabState and hands it to the four section refreshers, so the sections agree with each
 * other. The build functions must run before the first refresh, because the refreshers use the
 * widget pointers without a null check.
 */
#include "producer/views/producer_tab.h"

#include "producer/producer_test_run.h"
#include "producer/staging_center.h"
#include "producer/views/producer_view_parts.h"
#include "runner/action_runner.h"
#include "ui/brand.h"
#include "ui/clickable_disclosure.h"
#include "ui/panel_labels.h"
#include "ui/typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace larkspan {

namespace {

QColor green()
{
    return Typography::system(SystemColor::green);
}

// The status marks of the rows: a filled check, an empty circle or a filled cross.
void setMark(QLabel* label, StatusMark mark)
{
    switch (mark) {
    case StatusMark::check:
        setSymbol(label, QStringLiteral("checkmark.circle.fill"), 14, green());
        break;
    case StatusMark::cross:
        setSymbol(label, QStringLiteral("xmark.circle.fill"), 14, Typography::system(SystemColor::red));
        break;
    // StatusMark::spinner ends here too and paints the empty circle. For the test row
    // refreshStepOne then hides the label and shows the real spinner in its place.
    default:
        setSymbol(label, QStringLiteral("circle"), 14, Typography::foreground(Foreground::tertiary));
        break;
    }
}

} // namespace

ProducerTab::ProducerTab(ActionRunner& runner)
    : ProducerTab(runner, Options {})
{
}

// Each std::move takes a single member out of options, so the test pointer and the model options
// can still be read after the practice options have gone. The runner, the staging center and the
// test run are held by reference and have to outlive the tab.
ProducerTab::ProducerTab(ActionRunner& runner, Options options, QWidget* parent)
    : QWidget(parent)
    , runner_(runner)
    , staging_(options.staging ? *options.staging : StagingCenter::shared())
    , practiceOptions_(std::move(options.practice))
    , model_(runner, options.test ? *options.test : ProducerTestRun::shared(), std::move(options.model))
{
    auto* outer = columnOf(this, 0);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("producerScroll"));
    // The content follows the width of the viewport, so long captions wrap; that is why the
    // horizontal scroll bar can be off.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    content_ = new QWidget;
    auto* column = columnOf(content_, 14, 16);
    scroll->setWidget(content_);

    column->addWidget(section({}, buildIntro()));
    column->addWidget(section({}, buildReadiness()));
    column->addWidget(section(QStringLiteral("Step 1 · Connect your AI"), buildStepOne(),
        QStringLiteral(
            "The test asks your AI to stage one canned draft — when it lands, everything is wired.")));
    column->addWidget(section(QStringLiteral("Step 2 · Teach it your business"), buildStepTwo(),
        QStringLiteral(
            "The phrases are how your producer picks a skill — edit them until they sound like you.")));
    column->addWidget(section(QStringLiteral("Step 3 · Practice"), buildStepThree(),
        QStringLiteral("The exact pipeline you'll use live — except approving here never sends.")));
    // Takes up the spare height, so the sections keep their own height at the top of a tall
    // window.
    column->addStretch(1);

    connect(&model_, &ProducerTabModel::changed, this, &ProducerTab::refresh);
    connect(&model_, &ProducerTabModel::configsReset, this, &ProducerTab::rebuildCards);
    // The first fill is done by hand, since signals sent before the connections above are not
    // repeated.
    rebuildCards();
    refresh();
}

// Runs again each time the tab is shown, so a Claude Code installed in the meantime is found on
// the next visit.
void ProducerTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    model_.onShown();
}

// Puts the content in a rounded card, with an optional bold title above and an optional caption
// below; an empty string leaves that label out, as for the intro. The returned widget has no
// parent yet, so the caller has to add it to a layout, which then takes care of its lifetime.
QWidget* ProducerTab::section(const QString& header, QWidget* content, const QString& footer)
{
    auto* w = new QWidget;
    auto* column = columnOf(w, 6);
    if (!header.isEmpty()) {
        QLabel* h = bold(header, TextStyle::headline);
        column->addWidget(h);
    }
    RoundedBox* card = box(BrandRole::cardFill);
    auto* inner = columnOf(card, 0, 12);
    inner->addWidget(content);
    column->addWidget(card);
    if (!footer.isEmpty())
        column->addWidget(textLabel(footer, TextStyle::caption, Foreground::secondary));
    return w;
}

QWidget* ProducerTab::buildIntro()
{
    auto* badge = new QLabel(QStringLiteral("BETA"));
    badge->setFont(Typography::font(TextStyle::caption2, QFont::Bold));
    // The wash is written with HexArgb because the plain name() drops the alpha channel. Both
    // colours become fixed text here, so a later change of theme does not reach the badge by
    // itself.
    badge->setStyleSheet(
        QStringLiteral("QLabel { background: %1; color: %2; border-radius: 7px; padding: 1px 7px; }")
            .arg(Brand::color(BrandRole::accentWash).name(QColor::HexArgb),
                Brand::color(BrandRole::accent).name()));
    QLabel* caption = textLabel(
        QStringLiteral("Optional. Your own AI drafts replies; nothing is posted until you tap "
                       "Send. It needs Claude Code on this computer, signed in to your own Claude "
                       "account — Larkspan never sees that sign-in."),
        TextStyle::caption, Foreground::secondary);
    auto* w = new QWidget;
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    // Top alignment keeps the badge beside the first line when the caption wraps over several.
    layout->addWidget(badge, 0, Qt::AlignTop);
    layout->addWidget(caption, 1);
    return w;
}

// Builds both faces of the card, ready and not ready, with empty texts. refreshReadiness fills
// them and shows one of the two.
QWidget* ProducerTab::buildReadiness()
{
    auto* w = new QWidget;
    auto* column = columnOf(w, 6);

    readyBox_ = new QWidget;
    auto* ready = new QHBoxLayout(readyBox_);
    ready->setContentsMargins(0, 0, 0, 0);
    ready->setSpacing(10);
    ready->addWidget(symbol(QStringLiteral("checkmark.seal.fill"), 22, green()), 0, Qt::AlignTop);
    auto* readyText = new QVBoxLayout;
    readyText->setSpacing(2);
    readyText->addWidget(bold(QStringLiteral("Ready for live asks"), TextStyle::headline));
    readySubtitle_ = textLabel(QString(), TextStyle::caption, Foreground::secondary);
    readyText->addWidget(readySubtitle_);
    ready->addLayout(readyText, 1);
    column->addWidget(readyBox_);

    notReadyBox_ = new QWidget;
    auto* notReady = columnOf(notReadyBox_, 5);
    progress_ = bold(QString(), TextStyle::headline);
    // Without wrapping the progress text keeps to one line, and the stretch after it pushes the
    // note to the right edge.
    progress_->setWordWrap(false);
    QLabel* off = textLabel(QStringLiteral("Asks to your producer stay off until then"), TextStyle::caption,
        Foreground::secondary, false);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(symbol(QStringLiteral("hourglass"), 13, Brand::color(BrandRole::accent)));
    heading->addWidget(progress_);
    heading->addStretch(1);
    heading->addWidget(off);
    notReady->addLayout(heading);
    readinessRows_ = new QVBoxLayout;
    readinessRows_->setSpacing(4);
    notReady->addLayout(readinessRows_);
    column->addWidget(notReadyBox_);
    return w;
}

void ProducerTab::refresh()
{
    // Taken once for the whole pass: state() reads the settings and the test anew on each call, so
    // separate calls could give the sections different answers.
    const ProducerTabState v = model_.state();
    refreshReadiness(v);
    refreshStepOne(v);
    refreshStepTwo(v);
    refreshStepThree(v);
}

void ProducerTab::refreshReadiness(const ProducerTabState& v)
{
    readyBox_->setVisible(v.ready);
    notReadyBox_->setVisible(!v.ready);
    readySubtitle_->setText(v.readySubtitle);
    progress_->setText(v.progress);
    // takeAt gives up the item without deleting it or its widget, so both are deleted here, the
    // widget first because it is reached through the item. Clearing comes before the new rows are
    // added, or the list would grow with each refresh. In the ready state v.rows is empty and the
    // list stays empty.
    while (QLayoutItem* item = readinessRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const ProducerTabState::Row& r : v.rows) {
        auto* w = new QWidget;
        auto* layout = new QHBoxLayout(w);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        QLabel* mark = new QLabel;
        setMark(mark, r.done ? StatusMark::check : StatusMark::circle);
        layout->addWidget(mark, 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(1);
        // A finished step is drawn in the secondary colour, so the steps still to do stand out.
        text->addWidget(
            textLabel(r.title, TextStyle::body, r.done ? Foreground::secondary : Foreground::primary));
        if (!r.detail.isEmpty())
            text->addWidget(textLabel(r.detail, TextStyle::caption, Foreground::secondary));
        layout->addLayout(text, 1);
        readinessRows_->addWidget(w);
    }
}

void ProducerTab::refreshStepOne(const ProducerTabState& v)
{
    // The checkbox and the combo box send no change signal when given the value they already hold,
    // so a refresh that follows the host's own click ends here.
    access_->setChecked(v.agentAccess);
    kind_->setCurrentIndex(v.kindIndex);
    kindCaption_->setText(v.kindCaption);
    kindCaption_->setVisible(!v.kindCaption.isEmpty());

    keyBox_->setVisible(v.showKeyBox);
    // setText moves the cursor to the end, so it is called only on a difference; otherwise typing
    // in the middle of the key would jump at each refresh. The custom command below is guarded for
    // the same reason.
    if (keyField_->text() != model_.inputs().providerKeyField)
        keyField_->setText(model_.inputs().providerKeyField);
    keySave_->setEnabled(v.keySaveEnabled);
    keySavedRow_->setVisible(v.keySaved);

    agentMissing_->setVisible(v.agentMissing);
    agentMissingTitle_->setText(v.agentMissingTitle);
    // While the search is still running agentMissing is false, so this row is shown with its
    // spinner and no "not found" notice flashes up.
    agentFound_->setVisible(!v.agentMissing);
    setMark(agentMark_, v.agentMark);
    agentSpinner_->setVisible(v.agentChecking);

    // The parts inside follow their own flags, but Qt shows them only while this container is
    // visible.
    registration_->setVisible(v.showRegistration);
    setMark(registrationMark_, v.registrationMark);
    registrationChecking_->setVisible(v.registrationChecking);
    registrationOffer_->setVisible(v.offerRegister);
    registerButton_->setText(v.registerTitle);
    registerButton_->setEnabled(v.registerEnabled);
    registerMessage_->setText(v.registerMessage);
    registerMessage_->setVisible(!v.registerMessage.isEmpty());

    if (advanced_->isExpanded() != model_.inputs().showAdvanced)
        advanced_->setExpanded(model_.inputs().showAdvanced);
    serverPath_->setFullText(v.serverPath);
    if (customCommand_->text() != v.customCommand)
        customCommand_->setText(v.customCommand);

    runsRow_->setVisible(v.showRunsLine);
    runsLabel_->setText(v.runsLabel);
    runsCommand_->setFullText(v.runsCommand);
    missingBox_->setVisible(!v.missingTools.isEmpty());
    missingTools_->setText(v.missingTools.join(QStringLiteral(", ")));

    setMark(testMark_, v.testMark);
    // The mark and the spinner take turns in the same place: exactly one of them is switched on.
    testMark_->setVisible(v.testMark != StatusMark::spinner);
    testSpinner_->setVisible(v.testMark == StatusMark::spinner);
    testHeadline_->setText(v.testHeadline);
    // Goes back to the tab's own palette first, so the red of an earlier failure does not stay on
    // the next headline.
    testHeadline_->setPalette(palette());
    if (v.headlineIsFailure)
        setLabelColor(testHeadline_, Typography::system(SystemColor::red));
    testSubline_->setText(v.testSubline);
    testSubline_->setVisible(!v.testSubline.isEmpty());
    // Set in both cases, so the warning colour is replaced as soon as the line is an ordinary one
    // again.
    setLabelColor(testSubline_,
        v.sublineIsWarning ? Brand::color(BrandRole::warnText)
                           : Typography::foreground(Foreground::secondary));
    testDetails_->setVisible(v.showTestDetails);
    if (testDetails_->isExpanded() != model_.inputs().showTestDetails)
        testDetails_->setExpanded(model_.inputs().showTestDetails);
    testLog_->setText(v.stderrLog);
    testButton_->setText(v.testButtonTitle);
    // Disabling the focused button would hand the keyboard on to the next control, and the
    // scroll area would scroll that into view: the tab stays where the host was looking.
    if (!v.testEnabled && testButton_->hasFocus())
        testButton_->clearFocus();
    testButton_->setEnabled(v.testEnabled);

    accessWarning_->setVisible(v.showAccessWarning);
    loginHelp_->setVisible(v.showLoginHelp);
    legacyRow_->setVisible(v.showLegacyRow);
}

} // namespace larkspan
