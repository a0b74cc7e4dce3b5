#pragma once

#include <QLabel>

/// The label of a text from outside the app (a reply, the store, the shared settings) or
/// typed by a member: the one place where such a text becomes shown text. It shows the
/// text cut (OutsideText::shortened(), with the bound of a body when the label wraps), as
/// plain text, with its emoji in the colour face, and measures it as it draws it.
///
/// The cut also holds when the text is set through a QLabel pointer: what is drawn and
/// measured is always cut, so no text can freeze the screen by its size. Without a text
/// it is a plain QLabel (a picture), so any label of the app can be one.
///
/// Texts side by side share a baseline whatever faces they are drawn in when their labels
/// take Qt::AlignBaseline as their vertical alignment: the text is centred as with
/// Qt::AlignVCenter, but its first line counts as tall as a line holding every face of the
/// font, and the text sits on that line's baseline. Two such labels of one top, height and
/// font size, a Chinese caption and a figure say, draw their first lines on one baseline.
class ShownLabel : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShownLabel)
public:
    explicit ShownLabel(QWidget *parent = nullptr);
    explicit ShownLabel(const QString &text, QWidget *parent = nullptr);
    ~ShownLabel() override;

    /// Shows @p text cut; text() then gives the cut text.
    void setText(const QString &text);
    /// The text as drawn: text() cut.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The room the text has inside the frame, margins and indent.
    QRect textRect() const;
    QSize sizeFor(qreal textWidth) const;

    mutable QString m_source;
    mutable QString m_shown;
};
