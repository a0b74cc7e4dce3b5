/*
 * Runs a competition ranking from request to rows, with a subclass's descriptor deciding what is
 * asked for and how it is shown. viewDidLoad builds the widgets and sends the first request; a
 * reply's status is read on the UI thread, its rows are built by a worker into a RankingPage, and
 * that page is applied back on the screen. m_sequence ties these steps together: each request
 * raises it, and a result carrying an older number is dropped. The descriptor is asked for afresh
 * at each step, so a change of scope has to be in force before the next request goes out.
 */
#include "rankingscreen.h"

#include "community/personal/personalnoveltyviewcontroller.h"
#include "competitions/map/mapviewcontroller.h"
#include "competitions/ranking/scopemenu.h"
#include "competitions/rule/ruleremindview.h"
#include "competitions/views/navbar.h"
#include "competitions/views/roundedclip.h"
#include "platform/backgroundwork.h"
#include "platform/kits/analyticskit.h"
#include "platform/ui/images.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/replyfigure.h"
#include "shell/client/responsestate.h"
#include "shell/models/userinfo.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/outsidetext.h"

#include <QLabel>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr int kMenuBarHeight = 40;
constexpr int kRowHeight = 62;
constexpr QLatin1StringView kRankingReplyName("competition ranking");
/// Where the table stands in its area while the header is taken away.
constexpr int kHeaderlessTop = 25;

} // namespace

RankingScreen::RankingScreen(const char *className, QWidget *parent)
    : MatchViewController(parent)
{
    // The name also serves as the id selector in viewDidLoad's style sheet, so it has to be usable
    // as one.
    setObjectName(QLatin1String(className));
    setHidesBottomBarWhenPushed(true);
}

// m_header is null until viewDidLoad has run. A header still standing in the table is left to the
// table and not deleted here.
RankingScreen::~RankingScreen()
{
    // The header may be out of the table (taken away while a reply had no "me").
    if (m_header && !m_headerShown)
        delete m_header;
}

void RankingScreen::viewDidLoad()
{
    MatchViewController::viewDidLoad();
    setStyleSheet(u"#%1 { background: #f5f5f5; }"_s.arg(objectName()));
    const Descriptor d = descriptor();
    // A screen opened without a competition works on a default MatchInfo, so the reads below need
    // no null checks.
    const MatchInfo shown = match() ? *match() : MatchInfo();

    m_navBar = new NavBar(this, u"mapBtn"_s, u"地图"_s);
    connect(m_navBar->backButton(), &QPushButton::clicked, this, &RankingScreen::backAction);
    m_navBar->titleLabel()->setText(d.title.isEmpty() ? shown.matchName() : d.title);
    m_mapBtn = m_navBar->rightButton();
    connect(m_mapBtn, &QPushButton::clicked, this, &RankingScreen::showMap);

    m_otherView = new QWidget(this);
    m_otherView->setObjectName(u"otherView"_s);
    m_tableView = new TableView(m_otherView);
    m_tableView->setObjectName(u"tableView"_s);
    RoundedClip::apply(m_tableView, 3);
    m_remindImageView = new ShownLabel(m_otherView);
    m_remindImageView->setObjectName(u"remindImageView"_s);
    m_remindImageView->setAlignment(Qt::AlignCenter);
    m_remindImageView->setPixmap(Images::named(u"competition_zhanwei"_s));

    m_header = new RankHeaderView;
    m_header->setDelegate(this);
    // This class sets the header type here and not again; refereshHeader later renews the rank
    // type and the old-match flag.
    m_header->setMatchType(d.headerType);
    m_header->setOldMatch(d.oldMatch);
    m_tableView->setTableHeaderView(m_header);

    // The rule popup is handed m_meInfo, so the texts, dates and step goals it may need are stored
    // now, from the descriptor and the competition. Replies are merged in later and do not replace
    // the object.
    m_meInfo.setMatchTypeText(d.matchTypeText);
    m_meInfo.setMatchRuleText(d.matchRuleText);
    m_meInfo.setStartTime(shown.startTime());
    m_meInfo.setEndTime(shown.endTime());
    m_meInfo.setRuleDes(shown.desc());
    m_meInfo.setDayGoalStep(shown.dayGoalStep());
    m_meInfo.setDayHightestStep(shown.dayHightestStep());
    m_meInfo.setRankType(d.rankType);
    m_tableView->setDataSource(this);
    // A tapped row is deselected at once, so no selection stays behind.
    connect(m_tableView, &TableView::didSelectRow, m_tableView, &TableView::deselectRow);

    const QStringList entries = menuEntries();
    if (hasMenu()) {
        m_typeButton = new QPushButton(OutsideText::shortened(typeButtonTitle()), this);
        m_typeButton->setObjectName(u"typeButton"_s);
        // A drop-down: the scope on a white field with the menu's arrow at its right end.
        m_typeButton->setStyleSheet(u"QPushButton { background: white; color: #333333; font-size: 14px; text-align: left;"
                                    " padding-left: 10px; padding-right: 24px; border: 1px solid #dddddd; border-radius: 4px; }"
                                    " QPushButton:pressed { background: #eeeeee; }"_s);
        auto *arrow = new ShownLabel(u"▾"_s, m_typeButton);
        arrow->setObjectName(u"typeArrow"_s);
        arrow->setStyleSheet(u"color: #20c1d7; font-size: 14px; background: transparent;"_s);
        arrow->setAlignment(Qt::AlignCenter);
        // Taps on the arrow pass through to the button beneath it, so the whole button opens the
        // menu.
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The lambda reads m_menu at click time, because the menu is created further down, after
        // the layout.
        connect(m_typeButton, &QPushButton::clicked, this,
                [this] { m_menu->typeSelection(m_typeButton->text()); });
        if (hasOwnRuleButton()) {
            auto *rule = new QPushButton(u"规则"_s, this);
            rule->setObjectName(u"lookRuleBtn"_s);
            rule->setStyleSheet(u"QPushButton { color: #20c1d7; background: white; font-size: 13px;"
                                " border: 1px solid #20c1d7; border-radius: 4px; } QPushButton:pressed { background: #e8f9fb; }"_s);
            connect(rule, &QPushButton::clicked, this, &RankingScreen::showRules);
        }
    }
    for (QWidget *w : {static_cast<QWidget *>(m_navBar), m_otherView})
        w->show();
    // Must come before the menu is made, as the menu's top is taken from the button's geometry.
    // QRect's bottom() is top + height - 1, hence the + 1: a button at 100 with height 32 has
    // bottom 131, and the menu starts at 132.
    layoutScreen();
    if (m_typeButton) {
        m_menu = new ScopeMenu(this, m_typeButton->geometry().bottom() + 1);
        m_menu->setEntries(entries);
        connect(m_menu, &ScopeMenu::chosen, this, &RankingScreen::menuChosen);
        connect(m_menu, &ScopeMenu::titleTapped, this,
                [] { AnalyticsKit::instance().event(u"ID_GO_CLICK_COMPETION_QUERY"_s); });
    }
    // Comes last because a descriptor without fields goes straight to showRemindView, which uses
    // the picture and the table.
    loadData();
}

void RankingScreen::viewWillAppear(bool animated)
{
    MatchViewController::viewWillAppear(animated);
    AnalyticsKit::instance().event(u"ID_GO_COME_COMPETITION_QUERY"_s);
    // Checked at each appearance and not just at loading, so it follows the competition set at
    // that moment. Needs the button that viewDidLoad stores.
    m_mapBtn->setVisible(match() && match()->newMap() != 0);
}

void RankingScreen::resizeEvent(QResizeEvent *event)
{
    MatchViewController::resizeEvent(event);
    layoutScreen();
}

void RankingScreen::layoutScreen()
{
    // A resize can arrive before viewDidLoad has created the widgets.
    if (!m_navBar)
        return;
    const int w = width();
    const int top = statusLucency() ? 0 : kStatusStripHeight;
    m_navBar->setGeometry(0, top, w, NavBar::kHeight);
    int areaTop = top + NavBar::kHeight;
    if (m_typeButton) {
        // From a width of 280 the button is 180 wide; below that it shrinks to stay clear of the
        // rule button. At 260 it is 160 wide and ends at 172, and the rule button starts at 188.
        m_typeButton->setGeometry(12, areaTop + 4, std::min(180, w - 100), kMenuBarHeight - 8);
        if (auto *arrow = m_typeButton->findChild<QLabel *>(u"typeArrow"_s))
            arrow->setGeometry(m_typeButton->width() - 22, 0, 18, m_typeButton->height());
        if (auto *rule = findChild<QPushButton *>(u"lookRuleBtn"_s))
            rule->setGeometry(w - 72, areaTop + 4, 60, kMenuBarHeight - 8);
        areaTop += kMenuBarHeight;
    }
    m_otherView->setGeometry(8, areaTop + 6, w - 16, std::max(0, height() - areaTop - 6));
    const int tableTop = m_headerShown ? 0 : kHeaderlessTop;
    m_tableView->setGeometry(0, tableTop, m_otherView->width(), std::max(0, m_otherView->height() - tableTop));
    if (m_header)
        m_header->resize(m_otherView->width(), RankHeaderView::kHeight);
    // Placed 20 below the header's height, at 110 in the area, so the member's entry stays visible
    // above the picture. The place is the same with the header away.
    m_remindImageView->setGeometry(0, RankHeaderView::kHeight + 20, m_otherView->width(), 180);
}

void RankingScreen::loadData()
{
    const Descriptor d = descriptor();
    // Raised before the early return below, so a scope with nothing to ask for also outdates
    // requests still on their way.
    const int sequence = ++m_sequence;
    if (d.fields.isEmpty()) {
        // Nothing to ask for: the list stays empty.
        showRemindView();
        return;
    }
    const auto member = AppDelegate::instance().userInfo();
    QVariantMap fields = d.fields;
    // These three are inserted after the descriptor's fields and replace any of the same name.
    // Without a member the id goes out as "0", and without a competition so does "mid".
    fields.insert(u"user_id"_s, QString::asprintf("%i", member ? member->userId() : 0));
    fields.insert(u"vcode"_s, member ? member->vcode() : QString());
    fields.insert(u"mid"_s, QString::asprintf("%d", match() ? match()->matchID() : 0));
    showLoadingView();
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [this, sequence](const ReplyValue &reply) {
            // An older request's reply: a later one is on its way.
            if (sequence == m_sequence)
                showRankingReply(reply);
            else
                hideLoadingView();
        },
        [this, sequence](const APIError &) {
            hideLoadingView();
            if (sequence != m_sequence)
                return;
            showNetworkNotAvailable();
            // A failed request leaves the earlier rows in place; the picture appears only when
            // there are none.
            showRemindView();
        },
        this);
}

void RankingScreen::showRankingReply(const ReplyValue &reply)
{
    // Takes the current number without raising it, so a reply passed in directly counts as the
    // answer to the latest request.
    const int sequence = m_sequence;
    // The descriptor's function pieces stay here: the worker gets the plain values it reads.
    Descriptor plain = descriptor();
    plain.makeRow = nullptr;
    // Read here because m_meInfo belongs to the UI thread; the worker gets a copied number.
    const int kindWithoutMe = m_meInfo.rankType();
    // The status is read on the UI thread (it may start the forced re-login); the worker reads
    // the rows of a reply that succeeded.
    const bool success = ResponseState::responseStateWithDic(reply).isSuccess();
    BackgroundWork::run(
        this, kRowsLabel,
        [reply, plain = std::move(plain), kindWithoutMe, success] {
            // A refused reply becomes a default page, whose success is false, and so takes the
            // same path as one without "info".
            return success ? rankingPage(reply, plain, kindWithoutMe) : RankingPage();
        },
        [this, sequence](RankingPage page) {
            // Checked a second time because another scope may have been chosen while the rows were
            // being built.
            if (sequence != m_sequence)
                return; // a later request is on its way
            hideLoadingView();
            applyRankingPage(std::move(page));
        });
}

// Static, so it cannot reach the screen's members from the worker; what it needs comes in as
// arguments and leaves in the page.
RankingScreen::RankingPage RankingScreen::rankingPage(const ReplyValue &reply, const Descriptor &d, int kindWithoutMe)
{
    RankingPage page;
    const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
    page.success = info.isObject();
    if (!page.success)
        return page;
    BackgroundWork::probeHere(kRowsBuiltLabel);
    // One line in the log for the figures of the whole reply that are no figures.
    RefusedFigures refused(kRankingReplyName);
    // Tests for the key, not its value: with headerFollowsMe set, a null "me" still keeps the
    // header and is read as an empty entry, while a missing one takes the header away. Without the
    // flag the header stays in both cases.
    page.hasMe = !d.headerFollowsMe || info.contains("me"_L1);
    if (page.hasMe) {
        const ReplyValue me = objectForKeyNotNull(info, "me"_L1);
        page.me.initWithDic(me.isObject() ? me : ReplyValue(), &refused);
    }
    // With the header away the rows take the kind m_meInfo had when the work began, which the
    // caller passed in.
    const int kind = page.hasMe ? d.rankType : kindWithoutMe;
    const ReplyValue list = objectForKeyNotNull(info, "list"_L1);
    if (list.isArray()) {
        page.rows.reserve(list.size());
        for (const ReplyValue &entry : list) {
            auto rank = std::make_shared<RankInfo>(d.newDict ? RankInfo::initWithNewDict(entry, &refused)
                                                             : RankInfo::initWithDict(entry, &refused));
            // Overwrites the kind the entry was built with, so the rows agree with the member's
            // own entry.
            if (d.kindFromMe)
                rank->setCompetionType(kind);
            page.rows.append(std::move(rank));
        }
    }
    return page;
}

// Runs on the UI thread with a page that is still current. An unsuccessful page changes neither
// rows nor header and just brings the empty-list picture up to date.
void RankingScreen::applyRankingPage(RankingPage page)
{
    if (!page.success) {
        showRemindView();
        return;
    }
    const Descriptor d = descriptor();
    if (page.hasMe) {
        // page.me holds nothing but what the reply gave, so it is merged in; assigning it whole
        // would lose the rule texts and dates stored by viewDidLoad.
        m_meInfo.takeReplyFields(page.me);
        refereshHeader(d);
    } else {
        showHeader(false);
    }
    // Every reply replaces the rows: an empty list empties them.
    m_rankArray = std::move(page.rows);
    // Has to follow the assignment above, since it decides by whether m_rankArray is empty.
    showRemindView();
    m_tableView->reloadData();
}

void RankingScreen::refereshHeader(const Descriptor &d)
{
    // The header picks its placeholder and name position from the model's rank type, so the type
    // of the scope in force must be set before the update below.
    m_meInfo.setRankType(d.rankType);
    m_header->setOldMatch(d.oldMatch);
    showHeader(true);
    m_header->updateHeaderViewUIWithModel(m_meInfo);
}

void RankingScreen::showHeader(bool shown)
{
    // Swapping only on a real change keeps the header from being taken out twice or put in again
    // while it stands there.
    if (shown == m_headerShown)
        return;
    m_headerShown = shown;
    if (shown) {
        m_tableView->setTableHeaderView(m_header);
    } else {
        // The header is taken out before the empty widget goes in, because m_header must outlive
        // its absence: a later reply with "me" puts it back, and the destructor deletes it if none
        // does.
        m_tableView->takeTableHeaderView();
        m_tableView->setTableHeaderView(new QWidget);
    }
    // The table's top depends on m_headerShown: 0 with the header, 25 without it.
    layoutScreen();
}

void RankingScreen::showRemindView()
{
    const bool empty = m_rankArray.isEmpty();
    m_remindImageView->setVisible(empty);
    // The picture and the table share a parent, so it is raised to lie over the table.
    m_remindImageView->raise();
    m_tableView->setBounces(!empty);
}

int RankingScreen::numberOfRows(const TableView *, int) const
{
    return int(m_rankArray.size());
}

int RankingScreen::heightForRow(const TableView *, const IndexPath &) const
{
    return kRowHeight;
}

TableViewCell *RankingScreen::cellForRow(TableView *tableView, const IndexPath &path)
{
    const Descriptor d = descriptor();
    // The cast is unchecked, so a row identifier must stand for RankEntryCell rows, as makeRow
    // returns them.
    auto *cell = static_cast<RankEntryCell *>(tableView->dequeueReusableCell(d.rowIdentifier));
    if (!cell)
        cell = d.makeRow();
    // A reused row still carries its former state, so delegate, expansion, type and entry are set
    // whether it is new or not.
    cell->setDelegate(this);
    cell->setExpanding(false);
    cell->setType(d.rowType);
    // value() gives a null entry for a row past the end instead of failing, and a member without a
    // place is passed as 0.
    cell->updateRankWithIndexPath(path, m_rankArray.value(path.row), m_meInfo.rank().value_or(0));
    return cell;
}

void RankingScreen::photoClickedWithModel(const std::shared_ptr<RankInfo> &entry)
{
    if (!entry || !descriptor().photoOpensPage || !navigationController())
        return;
    auto *page = new PersonalNoveltyViewController;
    page->setUserID(entry->identifier());
    navigationController()->pushViewController(page, true);
}

void RankingScreen::showRules()
{
    // Read at the moment of the tap, so the popup's position and code follow the scope in force.
    const Descriptor d = descriptor();
    ruleRemindView::showRemindContentWithModel(m_meInfo, 12, d.popupTop, false, this, d.popupCode);
}

void RankingScreen::showMap()
{
    auto *map = new MapViewController;
    map->setTitle(match() ? match()->matchName() : QString());
    presentViewController(map, true);
}

void RankingScreen::menuChosen(int index)
{
    // Must come first: loadData and currentTitle both depend on the entry in force, and the other
    // way round the request would ask for the previous scope.
    chooseEntry(index);
    loadData();
    m_typeButton->setText(OutsideText::shortened(currentTitle()));
    m_menu->menuDismissBtnClicked();
}

#include "moc_rankingscreen.cpp"
