// Step 1 of the AI Producer tab: the host lets an agent in, picks it, gives it a key and tests it.

#include "producer/agent_providers.h"
#include "producer/views/producer_tab.h"
#include "producer/views/producer_view_parts.h"
#include "ui/brand.h"
#include "ui/clickable_disclosure.h"
#include "ui/panel_labels.h"
#include "ui/typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace larkspan {

// Builds the step 1 widgets once, stacked in the order they are added to the column, and returns
// their container without a parent, so the caller has to place it somewhere or delete it. Widgets
// that depend on state are kept in members and start blank or with default text, because nothing
// here reads the model's state; filling them from a ProducerTabState has to wait until this method
// has run. Input travels the other way, from widget signals into calls on model_. A second call
// would build a new set and point the members at it.
QWidget* ProducerTab::buildStepOne()
{
    auto* w = new QWidget;
    auto* column = columnOf(w, 10);

    // 1–3. The switch, the provider and its caption.
    access_ = new QCheckBox(QStringLiteral("Allow your AI to work with Larkspan"));
    // clicked reports the user's own toggles and carries the new value, while setChecked does not
    // emit it. Showing the stored setting in the box therefore does not call setAgentAccess again,
    // as it would with toggled.
    connect(access_, &QCheckBox::clicked, &model_, &ProducerTabModel::setAgentAccess);
    column->addWidget(access_);
    kind_ = new QComboBox;
    // Rows follow the order of providers(), so a position in that list is also a combo index,
    // which is what kindIndex relies on. Sorting or filtering the rows here would make it select
    // the wrong provider. An index of -1 leaves the box with no selection.
    for (const AgentProvider& provider : agentProviders::providers())
        kind_->addItem(provider.name, provider.id);
    // The row's id travels as item data, so the model receives the id and not the displayed name.
    // activated fires for a choice made by the user, even of the row already selected, and not for
    // setCurrentIndex. Passing this as context drops the connection when the tab is destroyed.
    connect(kind_, &QComboBox::activated, this,
        [this](int index) { model_.chooseKind(kind_->itemData(index).toString()); });
    auto* picker = new QHBoxLayout;
    picker->setSpacing(8);
    picker->addWidget(textLabel(QStringLiteral("AI provider"), TextStyle::body, Foreground::primary, false));
    picker->addWidget(kind_);
    picker->addStretch(1);
    column->addLayout(picker);
    kindCaption_ = textLabel(QString(), TextStyle::caption, Foreground::secondary);
    column->addWidget(kindCaption_);

    // 4. The Moonshot key.
    keyBox_ = innerBox(BrandRole::cardFill);
    {
        auto* key = columnOf(keyBox_, 6, 10);
        key->addWidget(bold(QStringLiteral("Moonshot API key")));
        key->addWidget(
            textLabel(QStringLiteral("Kimi speaks the same API as Claude, so Larkspan runs the same "
                                     "command and the same tools — it just points them at Moonshot."),
                TextStyle::caption, Foreground::secondary));
        keyField_ = new QLineEdit;
        keyField_->setEchoMode(QLineEdit::Password);
        keyField_->setPlaceholderText(QStringLiteral("sk-…"));
        keyField_->setAccessibleName(QStringLiteral("API key"));
        keySave_ = smallButton(QStringLiteral("Save"));
        // Typed text goes to the model on each edit, which is why saveKey takes no argument: it
        // works from what the model holds, not from the field. textEdited stays silent on setText,
        // so clearing or refilling the field from code does not come back as typing.
        connect(keyField_, &QLineEdit::textEdited, &model_, &ProducerTabModel::setProviderKeyField);
        connect(keySave_, &QPushButton::clicked, &model_, &ProducerTabModel::saveKey);
        auto* fieldRow = new QHBoxLayout;
        fieldRow->setSpacing(6);
        fieldRow->addWidget(keyField_, 1);
        fieldRow->addWidget(keySave_);
        key->addLayout(fieldRow);
        QPushButton* remove = smallButton(QStringLiteral("Remove"));
        connect(remove, &QPushButton::clicked, &model_, &ProducerTabModel::removeKey);
        // The Remove button sits inside this row, so showing or hiding the row by keySaved takes
        // the button along, and it needs no member of its own.
        keySavedRow_ = row(
            { symbol(QStringLiteral("checkmark.circle.fill"), 12, Typography::system(SystemColor::green)),
                textLabel(
                    QStringLiteral("Saved to your keyring."), TextStyle::caption, Foreground::primary, false),
                remove });
        key->addWidget(keySavedRow_);
        key->addWidget(textLabel(
            QStringLiteral("Claude Code still has to be installed — Kimi borrows it as the harness."),
            TextStyle::caption, Foreground::secondary));
    }
    column->addWidget(keyBox_);

    // 5. The agent row, in its two forms.
    agentMissing_ = new QWidget;
    {
        auto* missing = columnOf(agentMissing_, 4);
        // This title is a member because its wording also comes from the state, as
        // agentMissingTitle; the text given here is just the starting value. The explanation below
        // it is fixed.
        agentMissingTitle_ = bold(QStringLiteral("No AI agent found on this computer."));
        missing->addWidget(agentMissingTitle_);
        missing->addWidget(
            textLabel(QStringLiteral("Larkspan works with Claude Code — a command-line agent that uses "
                                     "your Claude subscription."),
                TextStyle::caption, Foreground::secondary));
        QPushButton* get = smallButton(QStringLiteral("Get Claude Code"));
        QPushButton* again = smallButton(QStringLiteral("Check again"));
        connect(get, &QPushButton::clicked, &model_, &ProducerTabModel::getClaudeCode);
        // Both forms of the agent row offer the same detect call, so the user can ask for a new
        // check whether or not an agent was found.
        connect(again, &QPushButton::clicked, &model_, &ProducerTabModel::detect);
        missing->addWidget(row({ get, again }));
    }
    column->addWidget(agentMissing_);
    agentMark_ = new QLabel;
    agentSpinner_ = new MiniSpinner;
    QPushButton* checkAgain = smallButton(QStringLiteral("Check again"));
    connect(checkAgain, &QPushButton::clicked, &model_, &ProducerTabModel::detect);
    agentFound_ = row({ agentMark_,
        textLabel(QStringLiteral("Claude Code installed"), TextStyle::body, Foreground::primary, false),
        agentSpinner_ });
    // The button is appended after row() has built its layout, so it comes last in the line,
    // behind the spinner. The static_cast is not checked at run time: row() has to keep returning
    // a widget whose layout is a QHBoxLayout.
    static_cast<QHBoxLayout*>(agentFound_->layout())->addWidget(checkAgain);
    column->addWidget(agentFound_);

    // 6. The registration row.
    registration_ = new QWidget;
    {
        auto* reg = columnOf(registration_, 4);
        registrationMark_ = new QLabel;
        // This spinner has no member because it appears and disappears with the whole "Checking…"
        // group. The agent row keeps agentSpinner_ instead, since there the spinner alone changes
        // while the label beside it stays.
        registrationChecking_ = row(
            { new MiniSpinner,
                textLabel(QStringLiteral("Checking…"), TextStyle::caption, Foreground::secondary, false) },
            4, false);
        auto* head = row({ registrationMark_,
            textLabel(QStringLiteral("Larkspan's tools registered with Claude"), TextStyle::body,
                Foreground::primary, false),
            registrationChecking_ });
        reg->addWidget(head);
        registerButton_ = smallButton(QStringLiteral("Register for me"));
        QPushButton* copy = smallButton(QStringLiteral("Copy command"));
        connect(registerButton_, &QPushButton::clicked, &model_, &ProducerTabModel::registerForMe);
        connect(copy, &QPushButton::clicked, &model_, &ProducerTabModel::copyRegisterCommand);
        registrationOffer_ = row({ textLabel(QStringLiteral("One-time step — lets Claude hand you drafts."),
                                       TextStyle::caption, Foreground::secondary, false),
            registerButton_, copy });
        reg->addWidget(registrationOffer_);
        // The message is placed below the offer row and not inside it, so the result of a
        // registration can stay visible once the offer itself is hidden. Its text can be selected
        // with the mouse, which lets the user copy an error.
        registerMessage_ = textLabel(QString(), TextStyle::caption, Foreground::secondary);
        registerMessage_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        reg->addWidget(registerMessage_);
    }
    column->addWidget(registration_);

    // 7. The advanced section.
    auto* advanced = new QWidget;
    {
        auto* adv = columnOf(advanced, 6);
        adv->addWidget(
            textLabel(QStringLiteral("Any agent works if it (1) runs from a shell command, (2) reads "
                                     "$LARKSPAN_INSTRUCTION, and (3) can call Larkspan's stage_message MCP "
                                     "tool. Server binary:"),
                TextStyle::caption, Foreground::secondary));
        serverPath_ = new ElidedLabel;
        serverPath_->setFont(Typography::monospaced(TextStyle::caption));
        QPushButton* copy = smallButton(QStringLiteral("Copy"));
        // The model supplies the path to copy, not the label, so the width available to
        // serverPath_ has no effect on what lands on the clipboard.
        connect(copy, &QPushButton::clicked, &model_, &ProducerTabModel::copyServerPath);
        auto* pathRow = new QHBoxLayout;
        pathRow->setSpacing(6);
        pathRow->addWidget(serverPath_, 1);
        pathRow->addWidget(copy);
        adv->addLayout(pathRow);
        adv->addWidget(textLabel(QStringLiteral("Command (e.g. my-agent --prompt \"$LARKSPAN_INSTRUCTION\")"),
            TextStyle::caption, Foreground::secondary));
        customCommand_ = new QLineEdit;
        customCommand_->setFont(Typography::monospaced(TextStyle::callout));
        // The double quotes in the sample matter to the shell: they keep the expanded instruction
        // in one argument. With the instruction "Draft a reply", the quoted form passes one value
        // after --prompt, while the unquoted form would split it into three words.
        customCommand_->setPlaceholderText(QStringLiteral("my-agent --prompt \"$LARKSPAN_INSTRUCTION\""));
        customCommand_->setAccessibleName(QStringLiteral("Command"));
        // Each keystroke reaches editCustomCommand, so there is no separate save button. Because
        // setText does not emit textEdited, writing the stored command back into the field cannot
        // loop into another edit.
        connect(customCommand_, &QLineEdit::textEdited, &model_, &ProducerTabModel::editCustomCommand);
        adv->addWidget(customCommand_);
    }
    advanced_ = new ClickableDisclosure(QStringLiteral("I use something else (advanced)"), advanced);
    connect(advanced_, &ClickableDisclosure::expandedChanged, &model_, &ProducerTabModel::setShowAdvanced);
    column->addWidget(advanced_);

    // 8. What the command-bar shortcut runs.
    runsLabel_ = textLabel(QString(), TextStyle::caption, Foreground::secondary, false);
    runsCommand_ = new ElidedLabel;
    runsCommand_->setFont(Typography::monospaced(TextStyle::caption));
    runsRow_ = new QWidget;
    {
        auto* runs = new QHBoxLayout(runsRow_);
        // A layout set directly on a widget starts with the style's margins; zeroing them keeps
        // this row flush with the left edge of its neighbours in the column.
        runs->setContentsMargins(0, 0, 0, 0);
        runs->setSpacing(6);
        runs->addWidget(runsLabel_);
        // The stretch of 1 gives the command the width left over by the label, whose length
        // varies: it names the key combination, or reads "An ask runs:" when there are no global
        // hotkeys.
        runs->addWidget(runsCommand_, 1);
    }
    column->addWidget(runsRow_);

    // 9. Tools the command leaves out.
    missingBox_ = box(BrandRole::warnWash);
    {
        const QColor warn = Brand::color(BrandRole::warnText);
        auto* missing = new QHBoxLayout(missingBox_);
        missing->setContentsMargins(10, 8, 10, 8);
        missing->setSpacing(8);
        missing->addWidget(symbol(QStringLiteral("wrench.and.screwdriver"), 14, warn), 0, Qt::AlignTop);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        text->addWidget(bold(QStringLiteral("Your command is missing tools your producer needs")));
        // Starts empty and is filled from missingTools, so its height can change. The icon and the
        // Repair button are therefore aligned to the top and stay beside the heading when the list
        // grows.
        missingTools_ = mono(QString(), TextStyle::caption);
        text->addWidget(missingTools_);
        missing->addLayout(text, 1);
        QPushButton* repair = smallButton(QStringLiteral("Repair"));
        connect(repair, &QPushButton::clicked, &model_, &ProducerTabModel::repair);
        missing->addWidget(repair, 0, Qt::AlignTop);
    }
    column->addWidget(missingBox_);

    // 10. The test row.
    {
        testMark_ = new QLabel;
        testSpinner_ = new MiniSpinner;
        testHeadline_ = textLabel(QString(), TextStyle::body);
        // The headline can carry a failure, so it is selectable and the user can copy the text
        // out.
        testHeadline_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        testSubline_ = textLabel(QString(), TextStyle::caption, Foreground::secondary);
        testLog_ = mono(QString(), TextStyle::caption2);
        testLog_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* logScroll = new QScrollArea;
        logScroll->setWidget(testLog_);
        // Lets the log label follow the width of the scroll area instead of keeping its own size.
        // Together with the height limit of 100 below, a long log scrolls inside its box rather
        // than pushing the rest of the step down.
        logScroll->setWidgetResizable(true);
        logScroll->viewport()->setAutoFillBackground(false);
        logScroll->setFrameShape(QFrame::NoFrame);
        logScroll->setMaximumHeight(100);
        testDetails_ = new ClickableDisclosure(QStringLiteral("Show details"), logScroll);
        // Tells the model whether the user has the log open. That is a different fact from
        // ProducerTabState::showTestDetails, which says whether the disclosure is offered at all;
        // the two share a name, so take care not to swap them.
        connect(testDetails_, &ClickableDisclosure::expandedChanged, &model_,
            &ProducerTabModel::setShowTestDetails);
        testButton_ = prominentButton(QStringLiteral("Test connection"));
        connect(testButton_, &QPushButton::clicked, &model_, &ProducerTabModel::testConnection);

        auto* marks = new QVBoxLayout;
        // Mark and spinner share one narrow column, so whichever is visible takes the same place,
        // and the stretch beneath keeps it level with the headline when the text on the right
        // grows taller.
        marks->addWidget(testMark_);
        marks->addWidget(testSpinner_);
        marks->addStretch(1);
        auto* text = new QVBoxLayout;
        text->setSpacing(3);
        text->addWidget(testHeadline_);
        text->addWidget(testSubline_);
        text->addWidget(testDetails_);
        auto* test = new QHBoxLayout;
        test->setSpacing(8);
        test->addLayout(marks);
        test->addLayout(text, 1);
        test->addWidget(testButton_, 0, Qt::AlignTop);
        column->addLayout(test);
    }

    // 11. Access is off.
    accessWarning_ = textLabel(QStringLiteral("Turn on the switch above first."), TextStyle::caption,
        Brand::color(BrandRole::warnText));
    // The wording is fixed and only its visibility depends on state, through showAccessWarning.
    // Whether the test button can be pressed is a separate flag, testEnabled, so the two have to
    // be applied together.
    column->addWidget(accessWarning_);

    // 12. Sign-in help.
    loginHelp_ = innerBox(BrandRole::cardFill);
    {
        auto* help = columnOf(loginHelp_, 6, 10);
        help->addWidget(bold(QStringLiteral("Sign in to Claude Code first")));
        help->addWidget(
            textLabel(QStringLiteral("Claude Code is installed, but it isn't signed in on this computer. You "
                                     "sign in to it directly — Larkspan never sees or keeps your Claude "
                                     "login."),
                TextStyle::caption));
        QPushButton* copy = smallButton(QStringLiteral("Copy"));
        QPushButton* terminal = smallButton(QStringLiteral("Open Terminal"));
        connect(copy, &QPushButton::clicked, &model_, &ProducerTabModel::copyClaude);
        connect(terminal, &QPushButton::clicked, &model_, &ProducerTabModel::openTerminal);
        help->addWidget(row({ textLabel(QStringLiteral("1."), TextStyle::caption, Foreground::primary, false),
            textLabel(
                QStringLiteral("Open a terminal and run:"), TextStyle::caption, Foreground::primary, false),
            mono(QStringLiteral("claude"), TextStyle::caption), copy, terminal }));
        // The second step is laid out by hand so that its long sentence gets the stretch and can
        // use the full width, while the "2." stays at the top, next to the first line of text.
        auto* second = new QHBoxLayout;
        second->setSpacing(6);
        second->addWidget(
            textLabel(QStringLiteral("2."), TextStyle::caption, Foreground::primary, false), 0, Qt::AlignTop);
        second->addWidget(
            textLabel(QStringLiteral("Type /login, finish signing in, then come back and test the "
                                     "connection again."),
                TextStyle::caption),
            1);
        help->addLayout(second);
        help->addWidget(
            textLabel(QStringLiteral("Already signed in there? Run claude once in a terminal anyway, allow "
                                     "any keyring prompt that appears, and test again. If this keeps "
                                     "showing, send the details above to support from the Help tab."),
                TextStyle::caption2, Foreground::secondary));
    }
    column->addWidget(loginHelp_);

    // 13. A token an earlier version left.
    QPushButton* removeLegacy = smallButton(QStringLiteral("Remove it"));
    // Removing this older token has its own slot, apart from removeKey, which belongs to the
    // provider key box above. Connecting the wrong one would delete a different secret.
    connect(removeLegacy, &QPushButton::clicked, &model_, &ProducerTabModel::removeLegacyToken);
    QLabel* legacyText = textLabel(QStringLiteral("An earlier version saved a Claude token in your keyring. "
                                                  "Larkspan no longer uses it."),
        TextStyle::caption);
    legacyRow_ = new QWidget;
    {
        auto* legacy = new QHBoxLayout(legacyRow_);
        legacy->setContentsMargins(0, 0, 0, 0);
        legacy->setSpacing(6);
        legacy->addWidget(symbol(QStringLiteral("key"), 12, Typography::foreground(Foreground::secondary)), 0,
            Qt::AlignTop);
        legacy->addWidget(legacyText, 1);
        legacy->addWidget(removeLegacy, 0, Qt::AlignTop);
    }
    column->addWidget(legacyRow_);
    return w;
}

} // namespace larkspan
