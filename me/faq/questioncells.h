#pragma once

#include "platform/ui/shownlabel.h"
#include "platform/ui/tableview.h"

class QLabel;

/// The title row of a FAQ section.
class QuestionHeaderTableViewCell final : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuestionHeaderTableViewCell)
public:
    static constexpr int kHeight = 45;
    explicit QuestionHeaderTableViewCell(QWidget *parent = nullptr);
    ~QuestionHeaderTableViewCell() override;

    void updateTextLabel(const QString &text);
    ShownLabel *titleLabel() const { return m_titleLabel; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ShownLabel *m_titleLabel;
};

/// A question row: the numbered question, a short line under it, or a long line under the
/// section's last question.
class QuestionTableViewCell final : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuestionTableViewCell)
public:
    static constexpr int kHeight = 38;
    explicit QuestionTableViewCell(QWidget *parent = nullptr);
    ~QuestionTableViewCell() override;

    void updateTextLabel(const QString &text, bool isEnd);
    ShownLabel *nameLabel() const { return m_nameLabel; }
    QWidget *lineImage() const { return m_lineImage; }
    QWidget *longLineImage() const { return m_longLineImage; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ShownLabel *m_nameLabel;
    QWidget *m_lineImage;
    QWidget *m_longLineImage;
    QLabel *m_moreImage;
};
