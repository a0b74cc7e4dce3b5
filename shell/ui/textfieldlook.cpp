#include "textfieldlook.h"

#include "platform/ui/colouremoji.h"

#include <QEvent>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <cmath>

namespace {

// The prompt's line as the field draws it: the contents of its frame less its text
// margins and the field's own two points each side, as tall as its font's line.
QRect promptLine(const QLineEdit *field, const QString &prompt)
{
    QStyleOptionFrame panel;
    panel.initFrom(field);
    panel.rect = field->contentsRect();
    panel.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, field) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    panel.features = QStyleOptionFrame::None;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &panel, field)
                               .marginsRemoved(field->textMargins());
    constexpr int kHorizontalMargin = 2;
    constexpr int kVerticalMargin = 1;
    const QFontMetrics metrics(field->font());
    const int height = std::max(metrics.boundingRect(prompt).height(), metrics.height());
    int top = contents.y() + (contents.height() - height + 1) / 2;
    if (field->alignment() & Qt::AlignTop)
        top = contents.y() + kVerticalMargin;
    else if (field->alignment() & Qt::AlignBottom)
        top = contents.bottom() + 1 - height - kVerticalMargin;
    return QRect(contents.x() + kHorizontalMargin, top, contents.width() - 2 * kHorizontalMargin, height);
}

// A style sheet that gives a field a text colour draws its prompt in a half-transparent
// copy of that colour, each time it polishes the field; the field's prompt colour is put
// back whenever its palette or style changes.
//
// A prompt with emoji (a reply's "回复<name>:" to a member whose name has one) is drawn
// here, in the colour face as the labels draw it: the field's own prompt is drawn with
// the painter's one font, whose Latin face has grey outlines of the faces and hearts. The
// field's prompt colour is then transparent. A prompt has no signal of its own, so which
// one draws is settled as the field paints.
class PlaceholderKeeper final : public QObject
{
public:
    explicit PlaceholderKeeper(QLineEdit *field)
        : QObject(field)
    {
        field->installEventFilter(this);
        keep(field);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *field = static_cast<QLineEdit *>(watched);
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
            keep(field);
            break;
        case QEvent::InputMethod:
            // The field hides its prompt while an input method composes in it.
            m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
            break;
        case QEvent::Paint:
            keep(field);
            if (m_drawsPrompt && promptShown(field)) {
                // The field first (its frame, cursor and transparent prompt), then the prompt.
                static_cast<QObject *>(field)->event(event);
                drawPrompt(field);
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void keep(QLineEdit *field)
    {
        const QString prompt = field->placeholderText();
        if (prompt != m_prompt) {
            m_prompt = prompt;
            m_drawsPrompt = !ColourEmoji::emojiRuns(prompt).isEmpty();
        }
        const QColor colour = m_drawsPrompt ? QColor(Qt::transparent) : TextFieldLook::placeholderColour();
        QPalette palette = field->palette();
        bool changed = false;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            if (palette.color(group, QPalette::PlaceholderText) != colour) {
                palette.setColor(group, QPalette::PlaceholderText, colour);
                changed = true;
            }
        }
        if (changed)
            field->setPalette(palette);
    }

    // When the field shows its prompt: empty, nothing being composed, and not a centred
    // field with the focus.
    bool promptShown(const QLineEdit *field) const
    {
        return !m_prompt.isEmpty() && field->text().isEmpty() && !m_composing
               && !((field->alignment() & Qt::AlignHCenter) && field->hasFocus());
    }

    void drawPrompt(QLineEdit *field) const
    {
        const QRect line = promptLine(field, m_prompt);
        const QString shown = QFontMetrics(field->font()).elidedText(m_prompt, Qt::ElideRight, line.width());
        QTextLayout layout(shown, field->font());
        QTextOption option(QStyle::visualAlignment(shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight,
                                                   field->alignment() & Qt::AlignHorizontal_Mask));
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.setFormats(ColourEmoji::formats(shown));
        layout.beginLayout();
        QTextLine text = layout.createLine();
        if (text.isValid())
            text.setLineWidth(line.width());
        layout.endLayout();
        if (!text.isValid())
            return;
        QPainter painter(field);
        painter.setClipRect(QRect(line.left() - 2, 0, line.width() + 4, field->height()));
        painter.setPen(TextFieldLook::placeholderColour());
        layout.draw(&painter, QPointF(line.left(), line.top() + (line.height() - text.height()) / 2));
    }

    QString m_prompt;
    bool m_drawsPrompt = false;
    bool m_composing = false;
};

// How far inside its right edge a line edit ends its text (its margin and the cursor's room).
constexpr int kRightInset = 4;

class LabelAlignment final : public QObject
{
public:
    explicit LabelAlignment(QLineEdit *field)
        : QObject(field)
    {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [field] { keep(field); });
        keep(field);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish || event->type() == QEvent::FontChange)
            keep(static_cast<QLineEdit *>(watched));
        return QObject::eventFilter(watched, event);
    }

private:
    /// The ascent and height of @p text's line as drawn in @p font.
    static std::pair<qreal, qreal> drawnLine(const QString &text, const QFont &font)
    {
        QTextLayout layout(text, font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        return line.isValid() ? std::pair(line.ascent(), line.height()) : std::pair(qreal(0), qreal(0));
    }

    static void keep(QLineEdit *field)
    {
        const QFont font = field->font();
        const QString text = field->text().isEmpty() ? field->placeholderText() : field->text();
        const auto [ascent, height] = drawnLine(text, font);
        const auto [hanAscent, hanHeight] = drawnLine(QStringLiteral("国"), font);
        // The line as drawn stands higher than the first face's ascent says by this much;
        // moving the text down as far puts it where a label centres the same line.
        const int asLabel = std::max(0, int(std::ceil(ascent)) - QFontMetrics(font).ascent());
        // A label centres a line of figures higher than a Chinese one; the field's text
        // takes the baseline of the Chinese titles beside it, whatever it holds.
        const int toTitles = text.isEmpty() ? 0 : qRound((height - hanHeight) / 2 + (hanAscent - ascent));
        const int drop = asLabel + toTitles;
        const QMargins margins(0, drop, -kRightInset, -drop);
        if (field->textMargins() != margins)
            field->setTextMargins(margins);
    }
};

} // namespace

namespace TextFieldLook {

QColor placeholderColour()
{
    return QColor(Qt::lightGray);
}

void apply(QLineEdit *field)
{
    new PlaceholderKeeper(field);
    ColourEmoji::keepInField(field);
}

void alignLikeLabels(QLineEdit *field)
{
    new LabelAlignment(field);
}

} // namespace TextFieldLook
