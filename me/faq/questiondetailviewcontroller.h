/*
 * Declares an answer page that receives its question and answer as plain strings from whoever
 * opens it.
 */
#pragma once

#include "platform/ui/shownlabel.h"
#include "platform/ui/viewcontroller.h"

class QLabel;
class QTextEdit;

/// The answer page of one FAQ question: the numbered question and its answer, laid out whole.
class QuestionDetailViewController final : public ViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuestionDetailViewController)
public:
    explicit QuestionDetailViewController(QWidget *parent = nullptr);
    ~QuestionDetailViewController() override;

    QString titleStr() const { return m_titleStr; }
    // Set both texts before the view loads: they are copied into the widgets once, and a later
    // call does not change what is shown.
    void setTitleStr(const QString &text) { m_titleStr = text; }
    QString textStr() const { return m_textStr; }
    void setTextStr(const QString &text) { m_textStr = text; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_titleStr;
    QString m_textStr;
    // Both are null until viewDidLoad() makes them as children of the page.
    ShownLabel *m_titleLabel = nullptr;
    QTextEdit *m_textTextView = nullptr;
};
