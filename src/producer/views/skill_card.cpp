/*
 * Draws one skill as an editable card and writes each edit straight into the SkillConfig that
 * config_ reaches. The constructor builds the widgets once, except that the phrase rows are made
 * again whenever one is added or removed. Handlers change the skill first and then call edited(),
 * which brings the card's own display up to date through refresh() before it tells the owner. The
 * skill itself is the one record; the widgets hold nothing that must be collected from them later.
 */
#include "producer/views/skill_card.h"

#include "producer/views/producer_view_parts.h"
#include "producer/views/skill_card_model.h"
#include "ui/brand.h"
#include "ui/clickable_disclosure.h"
#include "ui/stored_text_edit.h"
#include "ui/symbols.h"
#include "ui/typography.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace larkspan {

namespace {

// A text editor outlined like the sheet's and the card's multi-line fields.
StoredTextEdit* outlinedEditor(int height)
{
    auto* edit = new StoredTextEdit;
    edit->setFixedHeight(height);
    edit->setFont(Typography::font(TextStyle::callout));
    edit->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 4px; }")
                            .arg(Typography::foreground(Foreground::quaternary).name(QColor::HexArgb)));
    return edit;
}

} // namespace

SkillCard::SkillCard(std::function<SkillConfig&()> config, std::function<QString()> hostName,
    std::function<void()> onEdited, QWidget* parent)
    : QWidget(parent)
    , config_(std::move(config))
    , hostName_(std::move(hostName))
    , edited_(std::move(onEdited))
{
    // Good for the constructor only. The handlers below call config_() again, because a list that
    // grows may move its elements and leave a kept reference dangling.
    const SkillConfig& c = config_();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);

    // The switch with the title and, under it, what the skill is.
    enabled_ = new QCheckBox;
    enabled_->setChecked(c.enabled);
    // The title beside it is a label of its own: a screen reader reads the switch by it.
    enabled_->setAccessibleName(c.title);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    titles->addWidget(textLabel(c.title, TextStyle::headline));
    titles->addWidget(textLabel(skillCard::summary(c), TextStyle::caption, Foreground::secondary));
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(enabled_, 0, Qt::AlignTop);
    head->addLayout(titles, 1);
    column->addLayout(head);
    // Connected after setChecked(), so showing the stored state is not taken for an edit.
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
        config_().enabled = on;
        edited();
    });

    // Everything but the head sits in this one widget, so refresh() can show or hide it all by the
    // switch.
    details_ = new QWidget;
    auto* body = new QVBoxLayout(details_);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(8);
    column->addWidget(details_);

    // The template's fill-in fields.
    const QList<SkillParam> params = skillCard::params(c);
    if (!params.isEmpty()) {
        auto* form = new QFormLayout;
        form->setContentsMargins(0, 0, 0, 0);
        form->setHorizontalSpacing(8);
        form->setVerticalSpacing(6);
        for (const SkillParam& param : params) {
            // Copied, since param belongs to a list that is gone when the handlers run.
            const QString id = param.id;
            if (param.multiline) {
                auto* box = new QVBoxLayout;
                box->setSpacing(3);
                box->addWidget(textLabel(param.label, TextStyle::caption, Foreground::secondary));
                StoredTextEdit* edit = outlinedEditor(56);
                // Filled before the connection below, so loading the text cannot count as an edit.
                edit->setStoredText(skillCard::paramValue(c, id));
                connect(edit, &StoredTextEdit::storedTextEdited, this, [this, edit, id] {
                    skillCard::setParamValue(config_(), id, edit->storedText());
                    edited();
                });
                box->addWidget(edit);
                form->addRow(box);
            } else {
                auto* field = new QLineEdit(skillCard::paramValue(c, id));
                field->setPlaceholderText(param.placeholder);
                connect(field, &QLineEdit::textEdited, this, [this, id](const QString& value) {
                    skillCard::setParamValue(config_(), id, value);
                    edited();
                });
                form->addRow(param.label, field);
            }
        }
        body->addLayout(form);
    }

    body->addWidget(
        textLabel(QStringLiteral("You'll say things like…"), TextStyle::body, Foreground::secondary));
    auto* phrasesBox = new QWidget;
    phrases_ = new QVBoxLayout(phrasesBox);
    phrases_->setContentsMargins(0, 0, 0, 0);
    phrases_->setSpacing(4);
    body->addWidget(phrasesBox);

    QPushButton* add
        = plainButton(QStringLiteral("+ Add a phrase"), TextStyle::caption, Brand::color(BrandRole::accent));
    // The rows can be rebuilt right here because this button is not one of them. The new phrase is
    // empty, so by itself it does not clear the warning.
    connect(add, &QPushButton::clicked, this, [this] {
        skillCard::addTrigger(config_());
        rebuildPhrases();
        edited();
    });
    body->addWidget(add, 0, Qt::AlignLeft);

    const QColor orange = Typography::system(SystemColor::orange);
    warning_ = row({ symbol(QStringLiteral("exclamationmark.triangle"), 10, orange),
                       textLabel(skillCard::phraseWarning, TextStyle::caption2, orange, false) },
        4);
    body->addWidget(warning_);

    // The preview: the very text the skill file will hold.
    previewText_ = textLabel(QString(), TextStyle::caption2, Foreground::primary);
    previewText_->setFont(Typography::monospaced(TextStyle::caption2));
    previewText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    previewText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea;
    scroll->setWidget(previewText_);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(160);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preview_ = new ClickableDisclosure(QStringLiteral("Preview what your producer learns"), scroll);
    preview_->setFont(Typography::font(TextStyle::caption));
    // refresh() passes over a folded preview, so opening it has to fill it; otherwise it would
    // show old text or none.
    connect(preview_, &ClickableDisclosure::expandedChanged, this, [this] { refresh(); });
    body->addWidget(preview_);

    rebuildPhrases();
    refresh();
}

bool SkillCard::detailsShown() const
{
    // isHidden() tells the widget's own setting; isVisible() would also be false while the card
    // itself is not yet on screen.
    return !details_->isHidden();
}

bool SkillCard::warningShown() const
{
    // refresh() sets the warning's own flag even when the skill is off, so the details have to be
    // asked as well.
    return !details_->isHidden() && !warning_->isHidden();
}

void SkillCard::rebuildPhrases()
{
    // Taking an item out of the layout leaves its widget alive in the box, so both are deleted;
    // deleting a row's widget takes its field and button with it.
    while (QLayoutItem* item = phrases_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QStringList triggers = config_().triggers;
    for (int i = 0; i < triggers.size(); ++i) {
        auto* field = new QLineEdit(triggers[i]);
        field->setFrame(false);
        field->setPlaceholderText(QStringLiteral("a phrase you'd actually say"));
        field->setAccessibleName(QStringLiteral("Phrase %1").arg(i + 1));
        QFont italic = Typography::font(TextStyle::callout);
        italic.setItalic(true);
        field->setFont(italic);
        // The captured i stays right because rows are rebuilt after each addition and removal:
        // with the first of three phrases gone, the old second row would otherwise still write to
        // position 1, now the third phrase.
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString& phrase) {
            skillCard::setTrigger(config_(), i, phrase);
            edited();
        });
        auto* remove = new QPushButton;
        remove->setFlat(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setIcon(QIcon(Symbols::pixmap(
            QStringLiteral("minus.circle"), 12, 2.0, Typography::foreground(Foreground::tertiary))));
        remove->setFixedSize(20, 20);
        remove->setAccessibleName(QStringLiteral("Remove phrase"));
        remove->setToolTip(QStringLiteral("Remove phrase"));
        remove->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
        connect(remove, &QPushButton::clicked, this, [this, i] {
            // The phrase leaves the skill at once, while the rows and the owner follow later. With
            // this as its context, Qt drops the queued call if the card is destroyed first.
            skillCard::removeTrigger(config_(), i);
            // Rebuilt once the click has finished: the button itself goes.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    rebuildPhrases();
                    edited();
                },
                Qt::QueuedConnection);
        });
        phrases_->addWidget(
            row({ symbol(QStringLiteral("quote.opening"), 9, Typography::foreground(Foreground::tertiary)),
                    field, remove },
                6, false));
    }
}

void SkillCard::edited()
{
    // The owner's callback may be empty; config_ and hostName_ are called untested and must be
    // set.
    refresh();
    if (edited_)
        edited_();
}

void SkillCard::refresh()
{
    const SkillConfig& c = config_();
    details_->setVisible(c.enabled);
    warning_->setVisible(skillCard::needsPhraseWarning(c));
    if (preview_->isExpanded()) {
        previewText_->setText(skillCard::preview(c, hostName_()));
        // As tall as the text, at most 160; it scrolls beyond that.
        if (QWidget* scroll = preview_->content()) {
            const QString text = previewText_->text();
            // A first guess by line breaks: 3 of them at a spacing of 14 give 4 × 14 = 56, and the
            // 6 added below makes 62, while 20 lines (280) are held to 160.
            int height = int(text.count(u'\n') + 1) * previewText_->fontMetrics().lineSpacing();
            // Wrapped lines need more room than the breaks tell, but their height is asked for
            // only once the area has a usable width; until then the first guess stands.
            if (scroll->width() > 40)
                height = std::max(height, previewText_->heightForWidth(scroll->width() - 12));
            scroll->setFixedHeight(std::min(160, height + 6));
        }
    }
}

void SkillCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    p.fillPath(path, Typography::foreground(Foreground::quaternary, palette()));
}

} // namespace larkspan
