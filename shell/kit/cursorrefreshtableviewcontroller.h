#pragma once

#include "fqrefreshtableviewcontroller.h"

#include <QLatin1StringView>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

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
    /// The list's own pull-down and load-more, which loadDataForPage() calls; they begin
    /// with restartCursor() and continueCursor().
    virtual void pullDownRefresh() = 0;
    virtual void loadMoreRefresh() = 0;
    /// A pull-down: a refresh from the first page.
    void restartCursor();
    /// A load-more: a refresh from the page the cursor names.
    void continueCursor();
    /// Sends @p fields with the cursor as "next". The status of the reply to the latest request
    /// is read on the UI thread; a successful one is built into a Page by @p build on a worker
    /// thread (it reads the reply's rows only, never its status or the list), and the Page's
    /// `success` says which it was. @p replied gets it with the cursor the request was sent with on the main thread,
    /// when the list is still there. A reply to an earlier request, or one overtaken while
    /// it was built, calls @p overtaken instead. A failure ends the pull views and, for the
    /// latest request, says that the network is not available. @p label (static text)
    /// names the build for BackgroundWork's probe.
    template<typename Page>
    void requestPage(QVariantMap fields, QLatin1StringView label, std::function<Page(const ReplyValue &reply)> build,
                     std::function<void(Page &page, const QString &sentCursor)> replied,
                     std::function<void()> overtaken)
    {
        auto page = std::make_shared<Page>();
        sendPage(std::move(fields), label,
                 [page, build = std::move(build)](const ReplyValue &reply) {
                     *page = build(reply);
                     page->success = true;
                 },
                 [page, replied = std::move(replied)](const QString &sentCursor) { replied(*page, sentCursor); },
                 std::move(overtaken));
    }
    /// The loading view hidden and both pull views at rest.
    virtual void endPullViews() = 0;

private:
    /// @p build runs on a worker for a successful reply only.
    void sendPage(QVariantMap fields, QLatin1StringView label, std::function<void(const ReplyValue &)> build,
                  std::function<void(const QString &sentCursor)> apply, std::function<void()> overtaken);

    QString m_nextID = kFirstCursor;
    bool m_isRefresh = false;
    int m_latest = 0; // the number of the latest request sent
};
