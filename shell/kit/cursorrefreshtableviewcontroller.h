#pragma once

#include "fqrefreshtableviewcontroller.h"

#include <QVariantMap>

#include <functional>

class ReplyValue;

/// A paged list whose pages follow a text cursor sent as "next": "0" asks for the first
/// page, and each reply names the next. Requests are numbered: only the reply to the
/// latest is applied, and one to an earlier request that arrives late (a load-more
/// overtaken by a pull-down, a double trigger) is not. Whether a reply is a first page is
/// decided by the cursor its request was sent with.
class CursorRefreshTableViewController : public FQRefreshTableViewController
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CursorRefreshTableViewController)
public:
    /// The cursor of the first page.
    static inline const QString kFirstCursor = QStringLiteral("0");

    explicit CursorRefreshTableViewController(QWidget *parent = nullptr);
    ~CursorRefreshTableViewController() override;

    QString nextID() const { return m_nextID; }
    void setNextID(const QString &cursor) { m_nextID = cursor; }
    /// Set by the first pull-down or load-more.
    bool isRefresh() const { return m_isRefresh; }

    // FQRefreshTableViewController: page 1 is the pull-down, a later page the load-more.
    // pageIndex counts the pages applied since the last first page.
    void loadDataForPage(int page) override;

protected:
    /// Takes the reply to the latest request and the cursor that request was sent with.
    using PageReplied = std::function<void(const ReplyValue &reply, const QString &sentCursor)>;

    /// The list's own pull-down and load-more, which loadDataForPage() calls; they begin
    /// with restartCursor() and continueCursor().
    virtual void pullDownRefresh() = 0;
    virtual void loadMoreRefresh() = 0;
    /// A pull-down: a refresh from the first page.
    void restartCursor();
    /// A load-more: a refresh from the page the cursor names.
    void continueCursor();
    /// Sends @p fields with the cursor as "next". A late reply to an earlier request calls
    /// @p overtaken instead of @p replied. A failure ends the pull views and, for the latest
    /// request, says that the network is not available.
    void requestPage(QVariantMap fields, PageReplied replied, std::function<void()> overtaken);
    /// The loading view hidden and both pull views at rest.
    virtual void endPullViews() = 0;

private:
    QString m_nextID = kFirstCursor;
    bool m_isRefresh = false;
    int m_latest = 0; // the number of the latest request sent
};
