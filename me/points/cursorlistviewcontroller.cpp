#include "cursorlistviewcontroller.h"

#include "pointsui.h"
#include "platform/ui/tableview.h"
#include "shell/account/accountwidgets.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"

#include <QPushButton>
#include <QResizeEvent>

CursorListViewController::CursorListViewController(QWidget *parent)
    : FQRefreshTableViewController(parent)
{
    setHidesBottomBarWhenPushed(true);
    auto *table = new TableView;
    table->setObjectName(QStringLiteral("tableView"));
    setTableView(table);
}

CursorListViewController::~CursorListViewController() = default;

void CursorListViewController::setUpHeader(const QString &title)
{
    QPushButton *back = AccountWidgets::header(this, title);
    connect(back, &QPushButton::clicked, this, &FQBaseViewController::backAction);
}

void CursorListViewController::viewDidLoad()
{
    FQRefreshTableViewController::viewDidLoad();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("CursorListViewController { background: white; }"));
    placeTable();
    tableView()->setDataSource(this);
    connect(tableView(), &TableView::didSelectRow, this, [this](const IndexPath &path) { tableView()->deselectRow(path); });
    m_nextID = QStringLiteral("0");
    setHasMore(true);
    loadRequest();
}

void CursorListViewController::viewWillAppear(bool animated)
{
    FQRefreshTableViewController::viewWillAppear(animated);
    PointsUi::setMainTabBarHidden(true);
}

void CursorListViewController::resizeEvent(QResizeEvent *event)
{
    FQRefreshTableViewController::resizeEvent(event);
    placeTable();
}

void CursorListViewController::placeTable()
{
    // Below the title bar, over the whole width (the base fits it below the status strip first).
    if (tableView())
        tableView()->setGeometry(0, PointsUi::kTitleBarBottom, width(), std::max(0, height() - PointsUi::kTitleBarBottom));
}

void CursorListViewController::viewWillDisappear(bool animated)
{
    FQRefreshTableViewController::viewWillDisappear(animated);
    PointsUi::setMainTabBarHidden(false);
}

void CursorListViewController::headerRefresh()
{
    m_isRefresh = true;
    m_nextID = QStringLiteral("0");
    loadRequest();
}

void CursorListViewController::footerRefresh()
{
    m_isRefresh = true;
    loadRequest();
}

void CursorListViewController::loadDataForPage(int page)
{
    if (page <= 1)
        headerRefresh();
    else
        footerRefresh();
}

void CursorListViewController::endPullViews()
{
    hideLoadingView();
    setLoading(false);
    if (refreshHeaderView() && tableView())
        refreshHeaderView()->scrollViewDataSourceDidFinishedLoading(tableView());
}

void CursorListViewController::endLoading()
{
    endPullViews();
    setHasMore(!isLastPage(m_nextID));
    reloadData();
}

void CursorListViewController::loadRequest()
{
    if (isLastPage(m_nextID)) {
        endLoading();
        return;
    }
    const auto member = AppDelegate::instance().userInfo();
    if (!member || member->userId() == 0) {
        endLoading();
        return;
    }
    if (!m_isRefresh)
        showLoadingView();
    setLoading(true);
    QVariantMap fields = requestFields();
    fields.insert(QStringLiteral("user_id"), QString::number(member->userId()));
    fields.insert(QStringLiteral("vcode"), member->vcode());
    fields.insert(QStringLiteral("next"), m_nextID);
    fields.insert(QStringLiteral("params"), QStringLiteral(""));
    const int serial = ++m_latest;
    const QString sentCursor = m_nextID;
    APIClient::sharedClient()->requestPath(
        QString(), fields,
        [this, serial, sentCursor](const ReplyValue &reply) {
            if (serial != m_latest) {
                endLoading();
                return;
            }
            const bool success = ResponseState::responseStateWithDic(reply).isSuccess();
            if (success)
                applyPage(reply, sentCursor);
            if (success || reloadsAfterRefusal())
                endLoading();
            else
                endPullViews();
        },
        [this, serial](const APIError &) {
            endPullViews();
            if (serial == m_latest)
                showNetworkNotAvailable();
        },
        this);
}

int CursorListViewController::numberOfRows(const TableView *, int) const
{
    return rowCount() + (hasMore() ? 1 : 0);
}

TableViewCell *CursorListViewController::cellForRow(TableView *tableView, const IndexPath &path)
{
    if (path.row >= rowCount())
        return moreCell();
    return cellForRecord(tableView, path.row);
}

int CursorListViewController::heightForRow(const TableView *, const IndexPath &path) const
{
    return path.row >= rowCount() ? 40 : heightForRecord(path.row);
}

#include "moc_cursorlistviewcontroller.cpp"
