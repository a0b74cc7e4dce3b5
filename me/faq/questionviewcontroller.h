#pragma once

#include "faqfile.h"
#include "platform/ui/tableview.h"
#include "shell/ui/fqbaseviewcontroller.h"

#include <QLatin1StringView>
#include <QPointer>

class WebReply;
class QPushButton;

/// The FAQ list: the sections of the FAQ file on the web host, each a title row and its
/// numbered questions; a question opens its answer page. Below the table the feedback form
/// and the customer-service number. The file is fetched once per screen with a plain GET
/// (60 s transfer limit) and parsed off the main thread; only a screen still alive takes it.
class QuestionViewController final : public FQBaseViewController, public TableViewDataSource
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuestionViewController)
public:
    /// BackgroundWork's label of the work that parses the FAQ file.
    static constexpr QLatin1StringView kRowsLabel{"faq rows"};

    static constexpr int kTransferTimeoutMs = 60 * 1000;

    explicit QuestionViewController(QWidget *parent = nullptr);
    ~QuestionViewController() override;

    /// The fetch's transfer limit (set before the view loads).
    void setTransferTimeout(int ms) { m_transferTimeoutMs = ms; }

    const QList<FaqSection> &questionDataArray() const { return m_questionDataArray; }
    TableView *tableView() const { return m_tableView; }

    /// Puts parsed sections on the table and takes the loading view away.
    void showQuestions(QList<FaqSection> sections);

    void feedBackBtnClicked();
    void onLineTelephoneBtnClicked();

    int numberOfSections(const TableView *tableView) const override;
    int numberOfRows(const TableView *tableView, int section) const override;
    TableViewCell *cellForRow(TableView *tableView, const IndexPath &path) override;
    int heightForRow(const TableView *tableView, const IndexPath &path) const override;

Q_SIGNALS:
    /// The file's sections (none after a failure) are on the table.
    void questionsLoaded();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void loadQuestions();
    void didSelectRow(const IndexPath &path);
    void layoutViews();

    QList<FaqSection> m_questionDataArray;
    TableView *m_tableView = nullptr;
    QPushButton *m_feedContentBtn = nullptr;
    QPushButton *m_telophoneBtn = nullptr;
    QPointer<WebReply> m_reply;
    int m_transferTimeoutMs = kTransferTimeoutMs;
};
