#pragma once

#include <QColor>
#include <QTextEdit>

class QLabel;

/// A text view that shows a grey placeholder while it is empty, where typed text will start:
/// the text fields' placeholder grey unless a colour is set, whatever style sheet the view has.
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

private:
    void textChanged();
    void colourLabel();

    QString m_placeholder;
    QColor m_placeholderColor;
    QLabel *m_label = nullptr;
};
