#include "textfieldlook.h"

#include "platform/ui/colouremoji.h"
#include "platform/ui/drawntext.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <cmath>

namespace {

// How far inside its contents a line edit starts its text, each side.
constexpr int kLineMargin = 2;
// While a field is empty its caret stands this far left of where typed text and the prompt
// start, clear of the prompt's first character.
constexpr int kCaretLead = 3;
// How far inside its right edge a line edit ends its text (its margin and the cursor's room).
constexpr int kRightInset = 4;
// While the field is edited its text ends this much further in, so that the caret after the
// last character is drawn inside the frame, clear of the text, as the phone's fields do.
constexpr int kEditingRightInset = 1;
const char *const kLookName = "textFieldLook";

// The contents of @p field's frame, less @p margins: the room the field lays its line in.
QRect contents(const QLineEdit *field, const QMargins &margins)
{
    QStyleOptionFrame panel;
    panel.initFrom(field);
    panel.rect = field->contentsRect();
    panel.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, field) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    panel.features = QStyleOptionFrame::None;
    return field->style()->subElementRect(QStyle::SE_LineEditContents, &panel, field).marginsRemoved(margins);
}

// One look for every one-line field: its prompt, its typed text and its caret on one line.
//
// A line edit centres its prompt as the prompt's faces stand, but puts typed text on the
// first face's baseline: a Chinese prompt stands 4 points below the same text typed, and the
// empty field's caret, as tall as the Latin face, 4-5 points above the prompt. So the
// field's text margins put its baseline where a line holding every face, centred in the
// field, has it, whatever the text; the prompt is drawn here on that baseline, where typed
// text will start, and the empty field's caret stands a little to its left. The field's own
// prompt colour is transparent.
//
// The prompt's grey holds whatever style sheet the field has, and its emoji are drawn in the
// colour face, as the labels draw them. A prompt has no signal of its own, so the line is
// settled again as the field paints.
class FieldLook final : public QObject
{
public:
    explicit FieldLook(QLineEdit *field)
        : QObject(field)
    {
        setObjectName(QLatin1String(kLookName));
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this, field] {
            // A field in a row of labels that is not being edited shows its text from the start:
            // a line longer than the field is cut at its end, never inside its first character.
            if (m_rightInset && !field->hasFocus())
                field->home(false);
            keep(field);
        });
        keep(field);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *field = static_cast<QLineEdit *>(watched);
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::PaletteChange:
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::Resize:
            keep(field);
            break;
        case QEvent::FocusIn:
            // Editing starts at the end of what is there; a press inside the text places the caret after.
            if (m_rightInset)
                field->end(false);
            keepLine(field);
            break;
        case QEvent::FocusOut:
            if (m_rightInset)
                field->home(false);
            keepLine(field);
            break;
        case QEvent::InputMethod:
            // The field hides its prompt while an input method composes in it.
            m_composing = !static_cast<QInputMethodEvent *>(event)->preeditString().isEmpty();
            break;
        case QEvent::Paint:
            keep(field);
            if (promptShown(field)) {
                // The field first (its frame, caret and transparent prompt), then the prompt.
                static_cast<QObject *>(field)->event(event);
                drawLine(field, field->placeholderText(), TextFieldLook::placeholderColour());
                return true;
            }
            if (elidedShown(field)) {
                // A text longer than a field in a row of labels, not being edited, ends in an
                // ellipsis after whole glyphs as the labels' do, never cut inside a glyph.
                drawLine(field, field->text(), field->palette().color(QPalette::Text));
                return true;
            }
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

    /// Ends the field's text @p inset points further right, at its right edge.
    void setRightInset(QLineEdit *field, int inset)
    {
        m_rightInset = inset;
        keepLine(field);
    }

private:
    void keep(QLineEdit *field)
    {
        keepColour(field);
        keepLine(field);
    }

    static void keepColour(QLineEdit *field)
    {
        const QColor colour(Qt::transparent);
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

    // The margins the field's owner gave it, without this look's own: the field's, when its
    // owner has set them since.
    QMargins ownMargins(const QLineEdit *field) const
    {
        return field->textMargins() == m_set ? m_own : field->textMargins();
    }

    // Where the field's line has its baseline: that of a line of every face centred in its room.
    static int baseline(const QLineEdit *field, const QRect &room)
    {
        const DrawnText::FullLine full = DrawnText::fullLine(field->font());
        return qRound(room.y() + (room.height() - full.height) / 2 + full.ascent);
    }

    void keepLine(QLineEdit *field)
    {
        const QMargins own = ownMargins(field);
        const QRect room = contents(field, own);
        const Qt::Alignment align = field->alignment();
        QMargins added;
        if (!(align & (Qt::AlignTop | Qt::AlignBottom))) {
            // The field centres a box as tall as its text's extent or its font's line, and puts
            // the text on the first face's ascent inside it.
            const QFontMetrics metrics(field->font());
            const QString text = field->text().isEmpty() ? field->placeholderText() : field->text();
            const int height = std::max(metrics.boundingRect(text).height(), metrics.height());
            const int top = room.y() + (room.height() - height + 1) / 2;
            const int drop = baseline(field, room) - (top + metrics.ascent());
            added.setTop(drop);
            added.setBottom(-drop);
        }
        if (field->text().isEmpty() && !(align & (Qt::AlignRight | Qt::AlignHCenter)))
            added.setLeft(-kCaretLead);
        added.setRight(-(m_rightInset && field->hasFocus() ? kEditingRightInset : m_rightInset));
        m_own = own;
        m_set = own + added;
        if (field->textMargins() != m_set)
            field->setTextMargins(m_set);
    }

    // When the field shows its prompt: empty, nothing being composed, and not a centred
    // field with the focus.
    bool promptShown(const QLineEdit *field) const
    {
        return !field->placeholderText().isEmpty() && field->text().isEmpty() && !m_composing
               && !((field->alignment() & Qt::AlignHCenter) && field->hasFocus());
    }

    // When the field's text is drawn here, shortened: a field in a row of labels, not being
    // edited, whose plain text is wider than its line.
    bool elidedShown(const QLineEdit *field) const
    {
        if (!m_rightInset || field->hasFocus() || field->text().isEmpty() || field->echoMode() != QLineEdit::Normal
            || m_composing)
            return false;
        const QRect line = contents(field, ownMargins(field)).adjusted(kLineMargin, 0, -kLineMargin, 0);
        return QFontMetricsF(field->font()).horizontalAdvance(field->text()) > line.width();
    }

    // @p whole on the field's line in @p colour, in the field's alignment, ending in an ellipsis
    // when it is wider.
    void drawLine(QLineEdit *field, const QString &whole, const QColor &colour) const
    {
        const QRect room = contents(field, ownMargins(field));
        const QRect line = room.adjusted(kLineMargin, 0, -kLineMargin, 0);
        const QString shown = QFontMetrics(field->font()).elidedText(whole, Qt::ElideRight, line.width());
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
        qreal top = baseline(field, room) - text.ascent();
        if (field->alignment() & Qt::AlignTop)
            top = line.top() + 1;
        else if (field->alignment() & Qt::AlignBottom)
            top = line.bottom() - text.height();
        QPainter painter(field);
        painter.setClipRect(QRect(line.left() - kLineMargin, 0, line.width() + 2 * kLineMargin, field->height()));
        painter.setPen(colour);
        layout.draw(&painter, QPointF(line.left(), top));
    }

    QMargins m_own;
    QMargins m_set;
    int m_rightInset = 0;
    bool m_composing = false;
};

} // namespace

namespace TextFieldLook {

QColor placeholderColour()
{
    return QColor(Qt::lightGray);
}

void apply(QLineEdit *field)
{
    new FieldLook(field);
    ColourEmoji::keepInField(field);
}

void alignLikeLabels(QLineEdit *field)
{
    auto *look = static_cast<FieldLook *>(field->findChild<QObject *>(QLatin1String(kLookName), Qt::FindDirectChildrenOnly));
    if (!look)
        look = new FieldLook(field);
    look->setRightInset(field, kRightInset);
}

} // namespace TextFieldLook
