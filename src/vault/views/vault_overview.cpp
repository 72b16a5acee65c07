/*
 * Builds the vault's overview page inside a scroll area and keeps its changing parts in step with
 * the model. Clicks go out two ways: adding and importing call the owner's callbacks, while
 * copying, the agent switch and the disclosure go to the model. Model and runner signals come back
 * through followModel, which reads the current state afresh and takes nothing from the signal. The
 * count and the status are pushed in by the owner through their setters. The runner and its store
 * are held by reference and must outlive the overview.
 */
#include "vault/views/vault_overview.h"

#include "engine/preset_store.h"
#include "runner/action_runner.h"
#include "ui/clickable_disclosure.h"
#include "ui/desktop_offers.h"
#include "vault/views/vault_copy.h"
#include "vault/views/vault_view_parts.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace larkspan {

namespace {

// The title may be empty: the two copy buttons get theirs from followModel, since it changes after
// a copy.
QPushButton* smallButton(const QString& title, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setFont(Typography::font(TextStyle::callout));
    return button;
}

TintedLabel* heading(const QString& text, QWidget* parent)
{
    return new TintedLabel(text, Typography::font(TextStyle::caption, QFont::DemiBold), {}, parent);
}

// Asks the runner and the desktop again on each call, so calling it after a change is enough to
// get the right wording.
QString leadText(const ActionRunner& runner)
{
    return VaultOverviewModel::leadText(runner.barComboText(), DesktopOffers::of(runner).globalHotkeys);
}

} // namespace

// The model gets no QObject parent because it is a member: it goes with the overview and must not
// be deleted a second time as a child.
VaultOverview::VaultOverview(ActionRunner& runner, int savedCount, const QString& status, Actions actions,
    ViewScheduler scheduler, QWidget* parent)
    : QScrollArea(parent)
    , runner_(runner)
    , model_(runner.store(), std::move(scheduler))
    , actions_(std::move(actions))
{
    setObjectName(QStringLiteral("vaultOverview"));
    // The page takes the viewport's width, so long texts wrap to it; with the horizontal bar off,
    // there is no other way to reach text that runs past the edge.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // No Tab stop of its own, where nothing would show it held the keyboard: Tab goes to the
    // controls inside, and reaching one scrolls it into view.
    setFocusPolicy(Qt::NoFocus);

    // Made without a parent; setWidget hands it to the scroll area once its layout is filled.
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(14);
    column->setContentsMargins(20, 20, 20, 20);

    // 1. Header.
    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    header->addWidget(new TintedLabel(
        QStringLiteral("Your vault"), Typography::font(TextStyle::title3, QFont::Bold), {}, page));
    // Kept as a member because its wording depends on the shortcut and on what the desktop offers,
    // both of which can change while the page is open.
    lead_ = explanation(leadText(runner_), page, TextStyle::callout);
    header->addWidget(lead_);
    column->addLayout(header);

    // 2. Counts.
    auto* counts = new QHBoxLayout;
    counts->setSpacing(8);
    // Starts empty; setSavedCount fills it at the end of the constructor and again whenever the
    // owner reports a new number.
    count_ = new TintedLabel(QString(), Typography::font(TextStyle::callout, QFont::Medium), {}, page);
    count_->setObjectName(QStringLiteral("count"));
    counts->addWidget(count_);
    // The stretch takes the spare width, which keeps the count at the left and both buttons at the
    // right.
    counts->addStretch(1);
    add_ = smallButton(QStringLiteral("Add one"), page);
    import_ = smallButton(QStringLiteral("Import a list…"), page);
    counts->addWidget(add_);
    counts->addWidget(import_);
    column->addLayout(counts);

    // 3. The last import's outcome.
    status_ = new TintedLabel(
        QString(), Typography::font(TextStyle::caption), TintedLabel::brand(BrandRole::accent), page);
    status_->setObjectName(QStringLiteral("status"));
    status_->setWordWrap(true);
    column->addWidget(status_);

    // 4. The card.
    auto* card = new RoundedBox(8, TintedLabel::brand(BrandRole::cardFill), {}, page);
    card->setObjectName(QStringLiteral("aiCard"));
    auto* inside = new QVBoxLayout(card);
    inside->setContentsMargins(10, 10, 10, 10);
    inside->setSpacing(10);
    inside->addWidget(new TintedLabel(QStringLiteral("Let your AI fill it"),
        Typography::font(TextStyle::callout, QFont::Medium), {}, card));
    inside->addWidget(explanation(
        QStringLiteral(
            "Your AI does the reading — your blog, your videos, your docs — and your vault gets the list."),
        card));

    auto* anyAI = new QVBoxLayout;
    anyAI->setSpacing(4);
    anyAI->addWidget(heading(QStringLiteral("Any AI you chat with"), card));
    anyAI->addWidget(
        explanation(QStringLiteral("Copy the prompt, tell it where your content lives, then paste "
                                   "its answer into Import a list."),
            card));
    auto* promptRow = new QHBoxLayout;
    promptRow->setSpacing(8);
    copyPrompt_ = smallButton(QString(), card);
    copyPrompt_->setObjectName(QStringLiteral("copyPrompt"));
    // A second way to the same import action as the button beside the count, placed where the
    // prompt's answer is to be pasted.
    cardImport_ = smallButton(QStringLiteral("Import a list…"), card);
    promptRow->addWidget(copyPrompt_);
    promptRow->addWidget(cardImport_);
    promptRow->addStretch(1);
    anyAI->addLayout(promptRow);
    inside->addLayout(anyAI);

    inside->addWidget(new Hairline(Qt::Horizontal, card));

    auto* connected = new QVBoxLayout;
    connected->setSpacing(4);
    connected->addWidget(heading(QStringLiteral("An AI connected to Larkspan"), card));
    connected->addWidget(
        explanation(QStringLiteral("If you connected one in AI Producer, just ask it: “Add all my "
                                   "blog posts to my Larkspan vault.” It adds them itself."),
            card));
    // Starts unchecked whatever the setting is; followModel brings it in line before the
    // constructor ends.
    agentSwitch_ = new QCheckBox(QStringLiteral("Allow your AI to work with Larkspan"), card);
    agentSwitch_->setObjectName(QStringLiteral("agentAccess"));
    agentSwitch_->setFont(Typography::font(TextStyle::callout));
    connected->addWidget(agentSwitch_);
    connected->addWidget(
        explanation(QStringLiteral("The same switch as in AI Producer. While it's off, nothing "
                                   "outside Larkspan can read or change your vault."),
            card, TextStyle::caption2));
    inside->addLayout(connected);

    auto* advancedContent = new QWidget;
    auto* advancedColumn = new QVBoxLayout(advancedContent);
    advancedColumn->setContentsMargins(0, 0, 0, 0);
    advancedColumn->setSpacing(6);
    advancedColumn->addWidget(
        explanation(QStringLiteral("While the switch above is on, any tool on this computer can "
                                   "add to your vault with a request like this one:"),
            advancedContent));
    // Shows the same text that copyRequest_ puts on the clipboard. Plain text format keeps any
    // markup-like characters in it visible as typed, and it can also be selected with the mouse.
    auto* request = new TintedLabel(
        vaultCopy::requestExample(), Typography::monospaced(TextStyle::caption2), {}, advancedContent);
    request->setObjectName(QStringLiteral("requestExample"));
    request->setTextFormat(Qt::PlainText);
    request->setWordWrap(true);
    request->setTextInteractionFlags(Qt::TextSelectableByMouse);
    advancedColumn->addWidget(request);
    auto* requestRow = new QHBoxLayout;
    copyRequest_ = smallButton(QString(), advancedContent);
    copyRequest_->setObjectName(QStringLiteral("copyRequest"));
    // Replaces the callout font that smallButton has set, so this button is smaller than the
    // others.
    copyRequest_->setFont(Typography::font(TextStyle::caption));
    requestRow->addWidget(copyRequest_);
    requestRow->addStretch(1);
    advancedColumn->addLayout(requestRow);
    advanced_
        = new ClickableDisclosure(QStringLiteral("Connect another tool (advanced)"), advancedContent, card);
    advanced_->titleRow()->setFont(Typography::font(TextStyle::callout));
    inside->addWidget(advanced_);

    column->addWidget(card);
    // When the viewport is taller than the page, the stretch takes the extra height and the
    // sections stay together at the top.
    column->addStretch(1);
    // Comes after the layout is set on the page: a scroll area does not show a widget whose layout
    // is added later.
    setWidget(page);

    // Either callback may be left empty, and calling an empty std::function throws, so each is
    // checked at the click.
    connect(add_, &QPushButton::clicked, this, [this] {
        if (actions_.onAdd)
            actions_.onAdd();
    });
    for (QPushButton* button : { import_, cardImport_ }) {
        connect(button, &QPushButton::clicked, this, [this] {
            if (actions_.onImport)
                actions_.onImport();
        });
    }
    // The tag tells the model which of the two buttons is to read "Copied"; the text itself plays
    // no part in that.
    connect(copyPrompt_, &QPushButton::clicked, this,
        [this] { model_.copy(vaultCopy::prompt(), VaultOverviewModel::promptTag); });
    connect(copyRequest_, &QPushButton::clicked, this,
        [this] { model_.copy(vaultCopy::requestExample(), VaultOverviewModel::requestTag); });
    // The switch only asks for the change. The model writes it to the store, and the store's
    // settingsChanged leads back to followModel.
    connect(agentSwitch_, &QCheckBox::toggled, this, [this](bool on) { model_.setAgentAccess(on); });
    // This goes one way: the disclosure opens and closes itself and the model records it.
    // followModel leaves the disclosure alone.
    connect(advanced_, &ClickableDisclosure::expandedChanged, this,
        [this](bool open) { model_.setShowAdvanced(open); });
    connect(&model_, &VaultOverviewModel::copiedChanged, this, &VaultOverview::followModel);
    connect(&model_, &VaultOverviewModel::agentAccessChanged, this, &VaultOverview::followModel);
    // The desktop's answer about global hotkeys can come after the overview opened.
    connect(&runner_, &ActionRunner::hotkeyConflictsChanged, this, &VaultOverview::followModel);

    // The labels, the copy buttons and the switch have no real contents until these three calls,
    // so they must stay in the constructor.
    setSavedCount(savedCount);
    setStatus(status);
    followModel();
}

void VaultOverview::setSavedCount(int savedCount)
{
    count_->setText(VaultOverviewModel::savedText(savedCount));
}

// An empty status hides the label as well, so it takes no space or spacing in the column.
void VaultOverview::setStatus(const QString& status)
{
    status_->setText(status);
    status_->setHidden(status.isEmpty());
}

QString VaultOverview::countText() const
{
    return count_->text();
}

QString VaultOverview::statusText() const
{
    return status_->text();
}

// Asks whether the label was hidden on purpose, not whether it is on screen, so the answer is
// right even before the overview itself is shown.
bool VaultOverview::statusShown() const
{
    return !status_->isHidden();
}

// Runs for any of the connected signals and refreshes everything that depends on them, so it must
// be cheap and give the same result when repeated.
void VaultOverview::followModel()
{
    copyPrompt_->setText(model_.promptButtonTitle());
    copyRequest_->setText(model_.requestButtonTitle());
    // The shortcut may have changed with the settings, or the desktop answered about hotkeys.
    lead_->setText(leadText(runner_));
    // setChecked emits toggled just as a click does. The blocker keeps a change that came from the
    // settings from being sent back to them as if the person had made it.
    if (agentSwitch_->isChecked() != model_.agentAccess()) {
        const QSignalBlocker quiet(agentSwitch_);
        agentSwitch_->setChecked(model_.agentAccess());
    }
}

} // namespace larkspan
