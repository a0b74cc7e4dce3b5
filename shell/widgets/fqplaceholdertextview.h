#pragma once

#include <QColor>
#include <QTextEdit>

class QLabel;

/// A text view that shows a grey placeholder while it is empty, where typed text will start:
/// the text fields' placeholder grey unless a colour is set, whatever style sheet the view has.
/// It has the one-line fields' look (TextFieldLook): the caret of the empty view stands just
/// left of the placeholder, on its line, and typed text starts where the placeholder stood.
class FQPlaceHolderTextView final : public QTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FQPlaceHolderTextView)
public:
    /// How far in from the view's top left typed text and the placeholder start.
    static constexpr int kTextInset = 8;

    explicit FQPlaceHolderTextView(QWidget *parent = nullptr);

    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString &placeholder);
    QColor placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const QColor &colour);
    /// Sets the text as plain text and updates the placeholder.
    void setText(const QString &text);
    /// The placeholder label (made on the first drawing; null until then).
    QLabel *placeHolderLabel() const { return m_label; }
    /// Whether the placeholder shows now.
    bool isPlaceholderShown() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void textChanged();
    void colourLabel();
    /// Puts the empty view's caret beside the placeholder, or the text at its inset.
    void keepLine();
    void placeLabel();

    QString m_placeholder;
    QColor m_placeholderColor;
    QLabel *m_label = nullptr;
};
