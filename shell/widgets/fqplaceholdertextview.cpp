#include "fqplaceholdertextview.h"

#include <QLabel>

FQPlaceHolderTextView::FQPlaceHolderTextView(QWidget *parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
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
    viewport()->update();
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
            // Made once, with the font and colour of this first drawing.
            m_label = new QLabel(viewport());
            m_label->setObjectName(QStringLiteral("placeHolderLabel"));
            m_label->setTextFormat(Qt::PlainText);
            m_label->setWordWrap(true);
            m_label->setFont(font());
            QPalette palette = m_label->palette();
            palette.setColor(QPalette::WindowText, m_placeholderColor);
            m_label->setPalette(palette);
            m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
            m_label->hide();
        }
        m_label->setText(m_placeholder);
        m_label->setFixedWidth(qMax(0, viewport()->width() - 16));
        m_label->adjustSize();
        m_label->move(8 - viewport()->x() + 2, 8 - 4);
        m_label->lower();
        if (toPlainText().isEmpty())
            m_label->show();
    }
    QTextEdit::paintEvent(event);
}

#include "moc_fqplaceholdertextview.cpp"
