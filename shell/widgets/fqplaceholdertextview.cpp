#include "fqplaceholdertextview.h"

#include "platform/ui/colouremoji.h"
#include "shell/ui/textfieldlook.h"
#include "platform/ui/shownlabel.h"

#include <QEvent>
#include <QLabel>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// While the placeholder shows, the caret stands this far left of where the placeholder and
// typed text start, clear of the placeholder's first character, as in a one-line field.
constexpr int kCaretLead = 3;
// The document's own margin: the rest of the inset is the viewport's.
constexpr int kDocumentMargin = FQPlaceHolderTextView::kTextInset - kCaretLead;

// The ascent of the first line of @p text laid out in @p font, @p width wide: where a line of
// it, typed, has its baseline. An empty line is as tall as the font's first face.
qreal firstAscent(const QString &text, const QFont &font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(width);
    layout.endLayout();
    return line.isValid() ? line.ascent() : 0;
}

} // namespace

FQPlaceHolderTextView::FQPlaceHolderTextView(QWidget *parent)
    : QTextEdit(parent)
    , m_placeholderColor(TextFieldLook::placeholderColour())
{
    setAcceptRichText(false);
    // Typed text starts where the placeholder stood, 8 points in from the top left: the
    // document's margin inside a viewport set in by the caret's lead (keepLine()).
    document()->setDocumentMargin(kDocumentMargin);
    new ColourEmoji(document());
    connect(this, &QTextEdit::textChanged, this, &FQPlaceHolderTextView::textChanged);
    keepLine();
}

void FQPlaceHolderTextView::setPlaceholder(const QString &placeholder)
{
    m_placeholder = placeholder;
    keepLine();
    viewport()->update();
}

void FQPlaceHolderTextView::setPlaceholderColor(const QColor &colour)
{
    m_placeholderColor = colour;
    colourLabel();
    viewport()->update();
}

void FQPlaceHolderTextView::colourLabel()
{
    if (!m_label)
        return;
    // The label's own style sheet: under a view with a style sheet (every screen gives its text
    // view one) the label is polished again with a palette of the style's, which is black.
    const QColor &c = m_placeholderColor;
    m_label->setStyleSheet(QStringLiteral("QLabel { color: rgba(%1, %2, %3, %4); background: transparent; }")
                               .arg(c.red())
                               .arg(c.green())
                               .arg(c.blue())
                               .arg(c.alpha()));
}

void FQPlaceHolderTextView::setText(const QString &text)
{
    setPlainText(text);
    textChanged();
}

bool FQPlaceHolderTextView::isPlaceholderShown() const
{
    return m_label && !m_label->isHidden();
}

void FQPlaceHolderTextView::textChanged()
{
    keepLine();
    if (m_placeholder.isEmpty() || !m_label)
        return;
    m_label->setVisible(document()->isEmpty());
}

void FQPlaceHolderTextView::keepLine()
{
    // An empty view lays out a line as tall as the font's first face, with its caret as tall
    // and a few points above where a line of Chinese, the placeholder's, has its baseline;
    // and the caret stands where typed text starts, against the placeholder's first
    // character. So while the placeholder shows, the viewport moves left by the caret's lead
    // and down until the empty line's baseline is the placeholder's; the placeholder stays.
    QMargins margins(kCaretLead, kCaretLead, kCaretLead, kCaretLead);
    if (!m_placeholder.isEmpty() && document()->isEmpty()) {
        const qreal width = contentsRect().width() - 2 * kTextInset;
        const qreal drop = firstAscent(m_placeholder, font(), width) - firstAscent(QString(), font(), width);
        margins = QMargins(0, kCaretLead + std::max(0, int(std::lround(drop))), kCaretLead, 0);
    }
    if (viewportMargins() != margins)
        setViewportMargins(margins);
    placeLabel();
}

void FQPlaceHolderTextView::placeLabel()
{
    if (!m_label)
        return;
    m_label->setFont(font());
    m_label->setText(m_placeholder);
    m_label->setFixedWidth(std::max(0, contentsRect().width() - 2 * kTextInset));
    m_label->adjustSize();
    // Where typed text starts, whichever way the viewport stands.
    const QMargins margins = viewportMargins();
    m_label->move(kTextInset - margins.left(), kTextInset - margins.top());
    m_label->lower();
}

void FQPlaceHolderTextView::resizeEvent(QResizeEvent *event)
{
    QTextEdit::resizeEvent(event);
    keepLine();
}

void FQPlaceHolderTextView::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        keepLine();
}

void FQPlaceHolderTextView::paintEvent(QPaintEvent *event)
{
    if (!m_placeholder.isEmpty()) {
        if (!m_label) {
            // Made on the first drawing, once the view's style has given it its font.
            m_label = new ShownLabel(viewport());
            m_label->setObjectName(QStringLiteral("placeHolderLabel"));
            m_label->setTextFormat(Qt::PlainText);
            m_label->setWordWrap(true);
            colourLabel();
            m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_label->hide();
            placeLabel();
        }
        if (document()->isEmpty())
            m_label->show();
    }
    QTextEdit::paintEvent(event);
}

#include "moc_fqplaceholdertextview.cpp"
