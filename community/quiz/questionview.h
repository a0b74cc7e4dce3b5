#pragma once

#include "platform/ui/tableview.h"
#include "platform/ui/shownlabel.h"

#include <QLatin1StringView>
#include <QVariant>
#include <QWidget>

class QLabel;
class ReplyValue;
class QPushButton;

/// The row of one quiz option, with its right or wrong mark.
class QuestionDailyTableViewCell final : public TableViewCell
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuestionDailyTableViewCell)
public:
    static inline const QString kIdentifier = QStringLiteral("QuestionDailyTableViewCell");
    enum State { NoVerdict = 0, Right = 1, Wrong = 2 };

    explicit QuestionDailyTableViewCell(QWidget *parent = nullptr);
    ~QuestionDailyTableViewCell() override;

    /// The state shows at the next setTitle().
    void setQuestionstate(int state) { m_questionstate = state; }
    int questionstate() const { return m_questionstate; }
    /// Shows @p title (a null text keeps the one shown), then lays out by the state.
    void setTitle(const QString &title);
    QLabel *titleLabel() const { return m_titleLabel; }
    /// The row height of @p text.
    static float getHeight(const QString &text);

private:
    void updateUI();

    int m_questionstate = NoVerdict;
    ShownLabel *m_titleLabel;
    QWidget *m_backView;
    QLabel *m_right;
    QLabel *m_error;
};

/// The daily quiz overlay on the app window: fetches the day's question ("day_answer"),
/// takes one choice, sends it ("answer"), shows the verdict and records the day as
/// done. Closing it posts "NOTIFICATION_DAILY_QUESTION_UPDATE".
class QuestionView final : public QWidget, public TableViewDataSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuestionView)
public:
    /// BackgroundWork's labels: of the work that builds a page's rows, and of the building itself
    /// (wherever it is called from, so a test sees rows built on the UI thread too).
    static constexpr QLatin1StringView kRowsLabel{"quiz rows"};
    static constexpr QLatin1StringView kRowsBuiltLabel{"quiz rows built"};

    /// The options that can be answered, lettered A to G: a reply's later ones are dropped.
    static constexpr int kMaxOptions = 7;

    explicit QuestionView(QWidget *parent = nullptr);
    ~QuestionView() override;

    /// Lays the overlay out for its window and loads the question.
    void start();
    /// Closes the overlay and tells the community tab.
    void goBack();

    /// The question and options of a "day_answer" reply, as shown.
    struct DayAnswer {
        QString question;
        QVariant number;
        QStringList options;
    };
    /// Reads a "day_answer" reply; it reads the reply only, so it runs on a worker.
    static DayAnswer dayAnswerFromReply(const ReplyValue &reply);
    /// Shows the question and options of a "day_answer" reply.
    void showDayAnswer(DayAnswer answer);

    int answerIndex() const { return m_answerIndex; }
    QString answerUser() const { return m_answerUser; }
    QString answerServer() const { return m_answerServer; }

    // TableViewDataSource
    int numberOfRows(const TableView *tableView, int section) const override;
    TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) override;
    int heightForRow(const TableView *tableView, const IndexPath &path) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString rowText(int row) const;
    void loadQuestion();
    void showQuestion();
    void rowSelected(const IndexPath &path);
    void answerReplied(const ReplyValue &reply);
    void showLoadingView();
    void hideLoadingView();

    QString m_question;
    QVariant m_number;
    QStringList m_options;
    int m_answerIndex = -1;
    QString m_answerUser;
    QString m_answerServer;
    int m_memberId = 0;

    QWidget *m_backView;
    QLabel *m_showTop;
    QWidget *m_showIView;
    ShownLabel *m_questionTitle;
    TableView *m_tableView;
    ShownLabel *m_toastLabel;
    QPushButton *m_confirmButton;
};
