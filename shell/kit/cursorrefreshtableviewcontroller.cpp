/*
 * Sends the requests of a cursor-paged list and carries each reply through three steps: the status
 * check on the UI thread, the build on a worker, then the apply back on the UI thread. A serial
 * number taken when a request is sent is compared again after each wait, so a reply that a newer
 * request has overtaken is dropped.
 */
#include "cursorrefreshtableviewcontroller.h"

#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"

#include "platform/backgroundwork.h"

CursorRefreshTableViewController::CursorRefreshTableViewController(QWidget *parent)
    : FQRefreshTableViewController(parent)
{
}

CursorRefreshTableViewController::~CursorRefreshTableViewController() = default;

void CursorRefreshTableViewController::loadDataForPage(int page)
{
    if (page <= 1)
        pullDownRefresh();
    else
        loadMoreRefresh();
}

void CursorRefreshTableViewController::restartCursor()
{
    m_isRefresh = true;
    m_nextID = kFirstCursor;
}

void CursorRefreshTableViewController::continueCursor()
{
    m_isRefresh = true;
}

void CursorRefreshTableViewController::sendPage(QVariantMap fields, QLatin1StringView label,
                                                std::function<void(const ReplyValue &)> build,
                                                std::function<void(const QString &sentCursor)> apply,
                                                std::function<void()> overtaken)
{
    fields.insert(QStringLiteral("next"), m_nextID);
    const int serial = ++m_latest;
    // Kept by value because m_nextID can be changed before the reply comes, and the page must be
    // judged by the cursor it was asked with.
    const QString sentCursor = m_nextID;
    APIClient::sharedClient()->requestPath(
        QString(), fields,
        [this, serial, sentCursor, label, build = std::move(build), apply = std::move(apply),
         overtaken = std::move(overtaken)](const ReplyValue &reply) {
            if (serial != m_latest) {
                overtaken();
                return;
            }
            // The status is read here, on the UI thread (it may start the forced re-login).
            const bool success = ResponseState::responseStateWithDic(reply).isSuccess();
            BackgroundWork::run(
                this, label,
                [reply, build, success] {
                    // A reply without success skips the build but still reaches apply, so the list
                    // can deal with it.
                    if (success)
                        build(reply);
                    return true;
                },
                [this, serial, sentCursor, apply, overtaken](bool) {
                    // Checked a second time because a newer request may have been sent while the
                    // worker was building.
                    if (serial != m_latest) {
                        overtaken();
                        return;
                    }
                    // The base's load-more asks for the page after pageIndex: a list past its
                    // first page must not be taken back to the start by a pull-up.
                    setPageIndex(intValueOf(sentCursor.toUtf8()) == 0 ? 1 : pageIndex() + 1);
                    apply(sentCursor);
                });
        },
        [this, serial](const APIError &) {
            endPullViews();
            if (serial == m_latest)
                showNetworkNotAvailable();
        },
        this);
}

#include "moc_cursorrefreshtableviewcontroller.cpp"
