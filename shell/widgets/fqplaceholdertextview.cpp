#include "fqplaceholdertextview.h"

#include "platform/ui/colouremoji.h"
#include "shell/ui/textfieldlook.h"
#include "platform/ui/shownlabel.h"

#include <QLabel>
#include <QTextDocument>

FQPlaceHolderTextView::FQPlaceHolderTextView(QWidget *parent)
    : QTextEdit(parent)
    , m_placeholderColor(TextFieldLook::placeholderColour())
{
    setAcceptRichText(false);
    // Typed text starts where the placeholder stood, 8 points in from the top left.
    document()->setDocumentMargin(kTextInset);
    new ColourEmoji(document());
    connect(this, &QTextEdit::textChanged, this, &FQPlaceHolderTextView::textChanged);
}

void FQPlaceHolderTextView::setPlaceholder(const QString &placeholder)
{
    m_placeholder = placeholder;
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
    if (m_placeholder.isEmpty() || !m_label)
        return;
    m_label->setVisible(toPlainText().isEmpty());
}

void FQPlaceHolderTextView::paintEvent(QPaintEvent *event)
{
    if (!m_placeholder.isEmpty()) {
        if (!m_label) {
            // Made once, with the font of this first drawing.
            m_label = new ShownLabel(viewport());
            m_label->setObjectName(QStringLiteral("placeHolderLabel"));
            m_label->setTextFormat(Qt::PlainText);
            m_label->setWordWrap(true);
            m_label->setFont(font());
            colourLabel();
            m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_label->hide();
        }
        m_label->setText(m_placeholder);
        const int inset = int(document()->documentMargin());
        m_label->setFixedWidth(qMax(0, viewport()->width() - 2 * inset));
        m_label->adjustSize();
        m_label->move(inset, inset);
        m_label->lower();
        if (toPlainText().isEmpty())
            m_label->show();
    }
    QTextEdit::paintEvent(event);
}

#include "moc_fqplaceholdertextview.cpp"
