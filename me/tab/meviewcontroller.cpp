/*
 * Runs the Me tab: the profile summary, the phone step-counter switch, the points row, the menu
 * and the update check. Notification handlers are registered in the constructor but the widgets
 * are built in viewDidLoad, so the handlers test for the view before touching it, and
 * viewWillAppear refreshes the screen from the shared state. The phone counter and a paired band
 * exclude each other: a paired band keeps the switch off, and switching on opens the unbind dialog
 * first. Own bands are unbound by a request from here, cloud bands by their account link.
 */
#include "meviewcontroller.h"

#include "community/message/notificationviewcontroller.h"
#include "community/personal/personalnoveltyviewcontroller.h"
#include "home/walking/walkingviewcontroller.h"
#include "me/about/aboutviewcontroller.h"
#include "me/equipment/myequipmentviewcontroller.h"
#include "me/faq/questionviewcontroller.h"
#include "me/feedback/feedbackviewcontroller.h"
#include "me/points/pointsui.h"
#include "me/points/scoreprizingviewcontroller.h"
#include "meprofile.h"
#include "platform/clock.h"
#include "platform/kits/analyticskit.h"
#include "platform/notificationcenter.h"
#include "platform/pedometer.h"
#include "platform/refresh/dragscrollview.h"
#include "platform/settings.h"
#include "platform/ui/alertview.h"
#include "platform/ui/autoresizing.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/tabbarcontroller.h"
#include "platform/ui/window.h"
#include "shell/account/accountandsecurityviewcontroller.h"
#include "shell/account/personinfoviewcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/app/zrtonline.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/client/responsestate.h"
#include "shell/foundation/bundleextensions.h"
#include "shell/foundation/imageextensions.h"
#include "shell/models/profilecompleteness.h"
#include "shell/models/userinfo.h"
#include "shell/services/fqsystemservice.h"
#include "shell/tabbar/gwtabbar.h"
#include "shell/ui/shellimages.h"
#include "steps/cloud/jibuqimangager.h"
#include "steps/cloud/misfitmanager.h"
#include "steps/cloud/xiaomimanager.h"
#include "steps/counter/phonecounterswitch.h"
#include "steps/device/utildevice.h"
#include "unbinddeviceview.h"
#include "platform/ui/shownlabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kContentHeight = 618;
constexpr int kAvatarSide = 56;
constexpr int kRowHeight = 40;
// The avatar spans 15 to 71; the text column starts 13 points after it.
constexpr int kNameX = 84;

// Where the lower block sits: below the counter switch, or over it when the phone counts steps itself.
struct LowerBlock {
    int scoreShopTop;
    int secondSepTop;
    int bottomTop;
};
// The switch row fills 125 to 174, then come the points row, an 8-point gap and the menu at 241.
constexpr LowerBlock kWithSwitch{183, 233, 241};
// Each value is 58 less than above, which lays the points row exactly over the switch row at 125.
constexpr LowerBlock kPhoneCounts{125, 175, 183};

// The account links' own unbinding: each sends "unbind_device" and posts the deletion.
void unbindThroughAccountLink(int productType)
{
    if (productType == 3)
        XiaomiManager::sharedXiaomiManager().logOutXiaomiSDK();
    else if (productType == 4)
        MisfitManager::sharedMisfitManager().deleteGrantMisfitAPP();
    else if (productType == 5)
        JibuqiMangager::sharedJibuqiMangager().deleteGrantJibuqiAPP();
}

// One unbinder shared by every instance, held in a function-local static that starts as
// unbindThroughAccountLink on first use.
MeViewController::CloudBandUnbinder &cloudBandUnbinder()
{
    static MeViewController::CloudBandUnbinder unbinder = unbindThroughAccountLink;
    return unbinder;
}

QPixmap circular(const QImage &image)
{
    return Images::circular(image, kAvatarSide);
}

ShownLabel *textLabel(QWidget *parent, const char *name, const QRect &frame, const QString &style,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = PointsUi::label(parent, name, style);
    label->setGeometry(frame);
    label->setAlignment(alignment);
    return label;
}

// The style is bound to the object name, so the white does not spread to the labels and buttons
// inside.
QWidget *whiteBlock(QWidget *parent, const char *name, const QRect &frame)
{
    auto *block = new QWidget(parent);
    block->setObjectName(QLatin1String(name));
    block->setGeometry(frame);
    block->setAttribute(Qt::WA_StyledBackground);
    block->setStyleSheet(u"#%1 { background: white; }"_s.arg(QLatin1String(name)));
    return block;
}

QString deviceIdOf(const UtilDevice::PairDevice &device)
{
    // get_if gives null for an account record, and the held pointer may itself be null; both end
    // in an empty id, which unbindOwnBand refuses.
    const auto band = std::get_if<VDDeviceInfoPtr>(&device);
    const QString id = band && *band ? (*band)->deviceId() : QString();
    // The record file writes a band without an id as "(null)".
    return id == QLatin1String("(null)") ? QString() : id;
}

// Anything that is not an account record counts as type 1, the key of the own band's icon in
// updateBandingDeviceState.
int productTypeOf(const UtilDevice::PairDevice &device)
{
    const auto account = std::get_if<DeviceInfo>(&device);
    return account ? account->productType() : 1;
}

} // namespace

MeViewController::MeViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(u"MeViewController"_s);
    ensureShellImages();
    // The tab roots are built at launch: these hold whatever tab the member opens first.
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.addObserver(this, u"notification_profile_update"_s, [this](const Notification &) { initUserInfo(); });
    center.addObserver(this, u"pedometerDataWorkingDone"_s, [this](const Notification &) { closeIphoneStepCounter(); });
    // One login runs two handlers: this one refreshes the summary, the next drops an own band that
    // is still paired.
    center.addObserver(this, u"notification_login_success"_s, [this](const Notification &) { initUserInfo(); });
    center.addObserver(this, u"notification_login_success"_s,
                       [this](const Notification &) { openPhoneStepCounterAndCloseDeviceStep(); });
    center.addObserver(this, u"pedometerDeviceDeleteSuccess"_s, [this](const Notification &) { openIphoneStepCounter(); });
}

MeViewController::~MeViewController()
{
    // The handlers hold a plain this, so they must be gone before the object is.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void MeViewController::buildViews()
{
    // Built when the tab first opens: until then the handlers above keep only the settings and
    // the band record, and the views read them as they are built.
    m_scrollView = new DragScrollView(this);
    m_scrollView->setObjectName(u"scrollView"_s);
    m_btnContentView = m_scrollView->contentView();
    m_btnContentView->setObjectName(u"btnContentView"_s);
    m_btnContentView->setAttribute(Qt::WA_StyledBackground);
    m_btnContentView->setStyleSheet(u"#btnContentView { background: #f2f2f2; }"_s);
    // The size that the fixed frames in buildSummary and buildMenu are written for; layoutContent
    // later sets the real one.
    m_scrollView->resize(375, kContentHeight);
    m_scrollView->setContentLength(kContentHeight);
    buildSummary(m_btnContentView);
    buildMenu(m_btnContentView);
    // Last, because it writes to labels that buildSummary creates.
    clearUserInfo();
}

void MeViewController::setCloudBandUnbinder(CloudBandUnbinder unbinder)
{
    // An empty function restores the account links, so cloudBandUnbinder() stays callable.
    cloudBandUnbinder() = unbinder ? std::move(unbinder) : CloudBandUnbinder(unbindThroughAccountLink);
}

// Frames are given for a 375-point screen; Autoresizing and layoutContent adapt them. The summary
// ends at 117, and 8 points of background separate it from the switch row at 125.
void MeViewController::buildSummary(QWidget *content)
{
    QWidget *header = whiteBlock(content, "summaryView", QRect(0, 0, 375, 117));
    m_avatarView = new ShownLabel(header);
    m_avatarView->setObjectName(u"avatarView"_s);
    m_avatarView->setGeometry(15, 12, kAvatarSide, kAvatarSide);
    m_name = textLabel(header, "name", QRect(kNameX, 14, 200, 22), u"font-size: 16px; color: #333333;"_s);
    m_infoUpdate = new ShownLabel(header);
    m_infoUpdate->setObjectName(u"infoUpdate"_s);
    m_infoUpdate->setGeometry(kNameX, 18, 14, 14);
    m_infoUpdate->setPixmap(Images::named(u"me_info_update.png"_s, QSize(14, 14)));
    m_company = textLabel(header, "company", QRect(kNameX, 38, 200, 18), u"font-size: 13px; color: #7a7e83;"_s);
    m_department = textLabel(header, "department", QRect(kNameX, 56, 200, 18), u"font-size: 13px; color: #7a7e83;"_s);
    for (ShownLabel *label : {m_name, m_company, m_department})
        label->setElideMode(Qt::ElideRight);
    textLabel(header, "percentTitle", QRect(255, 16, 105, 16), u"font-size: 11px; color: #9a9a9a;"_s,
              Qt::AlignRight | Qt::AlignVCenter)
        ->setText(u"资料完整度"_s);
    m_percentLabel = textLabel(header, "percentLabel", QRect(255, 34, 105, 22), u"font-size: 18px; color: #20c1d7;"_s,
                               Qt::AlignRight | Qt::AlignVCenter);
    // Height, weight, goal and age in four columns that share the width.
    const QStringList captions{u"身高"_s, u"体重"_s, u"目标"_s, u"年龄"_s};
    // Addresses of the members, so that one loop can create the four labels and store them.
    QLabel **values[] = {&m_height, &m_weight, &m_target, &m_age};
    const char *names[] = {"height", "weight", "target", "age"};
    for (int i = 0; i < 4; ++i) {
        // Integer shares of 375: the columns start at 0, 93, 187 and 281, until layoutContent
        // divides the real width.
        QLabel *value = textLabel(header, names[i], QRect(i * 375 / 4, 80, 375 / 4, 18),
                                  u"font-size: 14px; color: #333333;"_s, Qt::AlignCenter);
        *values[i] = value;
        QLabel *caption = textLabel(header, "caption", QRect(i * 375 / 4, 98, 375 / 4, 14),
                                    u"font-size: 11px; color: #9a9a9a;"_s, Qt::AlignCenter);
        caption->setText(captions[i]);
        // Kept as pairs so that layoutContent can move a figure and its caption together.
        m_statColumns.append(qMakePair(value, caption));
    }
    Autoresizing::pinRight(header->findChild<QLabel *>(u"percentTitle"_s));
    Autoresizing::pinRight(m_percentLabel);
    Autoresizing::stretch(header);

    QWidget *switchRow = whiteBlock(content, "autoWalkView", QRect(0, 125, 375, 49));
    textLabel(switchRow, "autoWalkTitle", QRect(15, 0, 200, 49), u"font-size: 15px; color: #333333;"_s)->setText(u"手机计步"_s);
    m_autoWalkSwitch = new QCheckBox(switchRow);
    m_autoWalkSwitch->setObjectName(u"autoWalkSwitch"_s);
    m_autoWalkSwitch->setGeometry(309, 9, 51, 31);
    m_autoWalkSwitch->setStyleSheet(u"QCheckBox::indicator { width: 51px; height: 31px; }"
                                    "QCheckBox::indicator:unchecked { image: url(:/images/me_switch_off.svg); }"
                                    "QCheckBox::indicator:checked { image: url(:/images/me_switch_on.svg); }"_s);
    Autoresizing::pinRight(m_autoWalkSwitch);
    Autoresizing::stretch(switchRow);
    // A click is the member's; the screen sets the state itself without this signal.
    connect(m_autoWalkSwitch, &QCheckBox::clicked, this, &MeViewController::onAutoWalk);

    m_scoreShopView = whiteBlock(content, "scoreShopView", QRect(0, kWithSwitch.scoreShopTop, 375, 49));
    auto *prize = new QPushButton(m_scoreShopView);
    prize->setObjectName(u"prizeBtn"_s);
    prize->setGeometry(0, 0, 375, 49);
    prize->setFlat(true);
    prize->setStyleSheet(u"QPushButton { background: transparent; border: none; } QPushButton:pressed { background: #e5e5e5; }"_s);
    textLabel(prize, "titleLabel", QRect(15, 0, 150, 49), u"font-size: 15px; color: #333333;"_s)->setText(u"积分抽奖"_s);
    m_scrore = textLabel(prize, "scrore", QRect(180, 0, 165, 49), u"font-size: 15px; color: #f5a623;"_s,
                         Qt::AlignRight | Qt::AlignVCenter);
    textLabel(prize, "arrow", QRect(350, 0, 15, 49), u"font-size: 20px; color: #bbbbbb;"_s)->setText(u"›"_s);
    // The labels cover the button, so presses must pass through them to make the whole row react.
    for (QLabel *label : prize->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    Autoresizing::setMask(m_scrore, Autoresizing::FlexibleLeftMargin);
    Autoresizing::pinRight(prize->findChild<QLabel *>(u"arrow"_s));
    Autoresizing::stretch(prize);
    Autoresizing::stretch(m_scoreShopView);
    connect(prize, &QPushButton::clicked, this, &MeViewController::prizeGivingBtnClicked);

    m_secondSepView = new QWidget(content);
    m_secondSepView->setObjectName(u"secondSepView"_s);
    m_secondSepView->setGeometry(0, kWithSwitch.secondSepTop, 375, 8);
    Autoresizing::stretch(m_secondSepView);
}

// Places the row at y and leaves the running offset to buildMenu. Labels added to the returned
// button later miss the loop at the end, so the caller has to make them transparent to the mouse
// itself.
QPushButton *MeViewController::menuRow(QWidget *parent, const QString &objectName, const QString &title, int y)
{
    auto *row = new QPushButton(parent);
    row->setObjectName(objectName);
    row->setGeometry(0, y, 375, kRowHeight);
    row->setFlat(true);
    row->setStyleSheet(u"QPushButton { background: white; border: none; border-bottom: 1px solid #eeeeee; }"
                       "QPushButton:pressed { background: #e5e5e5; }"_s);
    textLabel(row, "titleLabel", QRect(15, 0, 200, kRowHeight), u"font-size: 15px; color: #333333; background: transparent;"_s)
        ->setText(title);
    QLabel *arrow = textLabel(row, "arrow", QRect(350, 0, 15, kRowHeight), u"font-size: 20px; color: #bbbbbb; background: transparent;"_s);
    arrow->setText(u"›"_s);
    Autoresizing::pinRight(arrow);
    Autoresizing::stretch(row);
    for (QLabel *label : row->findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return row;
}

void MeViewController::buildMenu(QWidget *content)
{
    m_bottomContentView = new QWidget(content);
    m_bottomContentView->setObjectName(u"bottomContentView"_s);
    // Nine rows of 40 and the 8-point gap between the two groups make 368. Another row needs a
    // larger factor here, or it is cut off at the bottom.
    m_bottomContentView->setGeometry(0, kWithSwitch.bottomTop, 375, 9 * kRowHeight + 8);
    Autoresizing::stretch(m_bottomContentView);
    QWidget *menu = m_bottomContentView;
    int y = 0;
    const auto row = [&](const char *name, const QString &title, void (MeViewController::*action)()) {
        QPushButton *button = menuRow(menu, QLatin1String(name), title, y);
        connect(button, &QPushButton::clicked, this, action);
        y += kRowHeight;
        return button;
    };
    row("personInfoBtn", u"个人资料"_s, &MeViewController::onPersonInfo);
    row("personNoveltyBtn", u"我的主页"_s, &MeViewController::onPersonNovelty);
    QPushButton *equipment = row("myEquipmentBtn", u"我的设备"_s, &MeViewController::onMyEquipment);
    // Text and icon share the right end of the row; updateBandingDeviceState shows one of them at
    // a time.
    m_isBandingDevice = textLabel(equipment, "isBandingDevice", QRect(200, 0, 145, kRowHeight),
                                  u"font-size: 13px; color: #9a9a9a; background: transparent;"_s, Qt::AlignRight | Qt::AlignVCenter);
    m_isBandingDevice->setText(u"未绑定设备"_s);
    m_isBandingImage = new ShownLabel(equipment);
    m_isBandingImage->setObjectName(u"isBandingImage"_s);
    m_isBandingImage->setGeometry(318, 8, 24, 24);
    m_isBandingImage->setScaledContents(true);
    m_isBandingImage->hide();
    for (QWidget *view : {static_cast<QWidget *>(m_isBandingDevice), static_cast<QWidget *>(m_isBandingImage)}) {
        view->setAttribute(Qt::WA_TransparentForMouseEvents);
        Autoresizing::pinRight(view);
    }
    row("accountAndSecurityBtn", u"账号与安全"_s, &MeViewController::accountAndSecurityBtnClicked);
    row("notificationBtn", u"消息通知"_s, &MeViewController::enterNotificationCenter);
    y += 8;
    row("usualProblemBtn", u"常见问题"_s, &MeViewController::usualProblemBtnClicked);
    row("feedBackBtn", u"意见反馈"_s, &MeViewController::onFeedBackBtnClicked);
    // Two layers: the button with its NEW mark offers the update, and versionView on top hides it.
    // The cover is 39 points high, so the row's bottom line stays visible.
    QPushButton *version = row("versionButton", u"检查更新"_s, &MeViewController::checkVersion);
    QLabel *fresh = textLabel(version, "versionNew", QRect(300, 11, 36, 18),
                              u"font-size: 11px; color: white; background: #f35a5a; border-radius: 9px;"_s, Qt::AlignCenter);
    fresh->setText(u"NEW"_s);
    fresh->setAttribute(Qt::WA_TransparentForMouseEvents);
    Autoresizing::pinRight(fresh);
    // Over the row while there is nothing newer to offer: it shows the version and takes the taps.
    m_versionView = whiteBlock(version, "versionView", QRect(0, 0, 375, kRowHeight - 1));
    textLabel(m_versionView, "versionTitle", QRect(15, 0, 200, kRowHeight - 1), u"font-size: 15px; color: #333333;"_s)
        ->setText(u"检查更新"_s);
    QLabel *current = textLabel(m_versionView, "versionLabel", QRect(200, 0, 160, kRowHeight - 1),
                                u"font-size: 13px; color: #9a9a9a;"_s, Qt::AlignRight | Qt::AlignVCenter);
    current->setText(u"已是最新版本 v%1"_s.arg(appVersion()));
    Autoresizing::pinRight(current);
    Autoresizing::stretch(m_versionView);
    row("aboutBtn", u"关于我们"_s, &MeViewController::onAboutUs);
}

void MeViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    buildViews();
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(u"MeViewController { background: #f2f2f2; }"_s);
    initUserInfo();
    initAutoWalkSwitch();
    layoutContent();
}

void MeViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    layoutContent();
}

// Fits the name and its pencil into the space left of the percentage title. At 375 points right is
// 360; with a title text 60 wide the name gets at most 300 - 10 - 14 - 6 - 84 = 186. A name 120
// wide keeps its width and the pencil goes to 84 + 120 + 6 = 210; a longer one is cut to 186 and
// elided. It has to run again whenever the name or the width changes.
void MeViewController::layoutSummary()
{
    // The name and the edit pencil after it end before 资料完整度, the organisation before the
    // percentage under it, and the group at the margin: whole glyphs and an ellipsis past that.
    constexpr int kGap = 10;
    constexpr int kPencilGap = 6;
    // The header spans the screen; its own width may follow a step later.
    const QWidget *header = m_name->parentWidget();
    const int right = width() - 15;
    // Finds where right-aligned text begins: its own width before the edge, limited to the label's
    // width.
    const auto textLeft = [right](const QLabel *figure) {
        // Applies the style sheet's font first; otherwise sizeHint could measure with the default
        // one.
        figure->ensurePolished();
        return right - std::min(figure->width(), figure->sizeHint().width());
    };
    // An empty label counts as 0, which puts the pencil right at kNameX.
    const auto natural = [](const QLabel *label) {
        label->ensurePolished();
        return label->text().isEmpty() ? 0 : label->sizeHint().width();
    };
    // Can turn negative on a narrow screen, which the clamp below treats as no room.
    const int nameRoom = textLeft(header->findChild<QLabel *>(u"percentTitle"_s)) - kGap - m_infoUpdate->width() - kPencilGap - kNameX;
    const int nameWidth = std::clamp(natural(m_name), 0, std::max(0, nameRoom));
    m_name->setGeometry(kNameX, m_name->y(), nameWidth, m_name->height());
    m_infoUpdate->move(kNameX + nameWidth + (nameWidth > 0 ? kPencilGap : 0), m_infoUpdate->y());
    m_company->setGeometry(kNameX, m_company->y(), std::max(0, textLeft(m_percentLabel) - kGap - kNameX), m_company->height());
    // Nothing stands to the right of this line, so it runs to the margin.
    m_department->setGeometry(kNameX, m_department->y(), std::max(0, right - kNameX), m_department->height());
}

void MeViewController::layoutContent()
{
    if (!isViewLoaded())
        return;
    const int top = statusLucency() ? 0 : kStatusStripHeight;
    // The tab bar lies over the bottom of a tab root: the content scrolls clear of it.
    m_scrollView->setGeometry(0, top, width(), std::max(0, height() - top - GWTabBar::kHeight));
    // The content is 618 points high (on a 480-point screen: the scroll view's height + 138),
    // and never shorter than the menu.
    const int screenHeight = Window::keyWindow() ? Window::keyWindow()->screenSize().height() : height();
    int contentHeight = screenHeight == 480 ? m_scrollView->height() + 138 : kContentHeight;
    // bottom() is the last line inside: with the switch 241 + 368 - 1 = 608, and + 10 gives 618
    // again; with the block moved up it is 560. So this decides only when the 480-point formula
    // gives less.
    contentHeight = std::max(contentHeight, m_bottomContentView->geometry().bottom() + 10);
    m_scrollView->setContentLength(contentHeight);
    m_scrollView->springBack();
    // The four figures share the width in equal columns.
    for (qsizetype i = 0; i < m_statColumns.size(); ++i) {
        // Neighbours share their edge, so rounding leaves no gap or overlap: 390 points give
        // columns at 0, 97, 195 and 292, with widths 97, 98, 97 and 98.
        const int left = int(i * width() / m_statColumns.size());
        const int right = int((i + 1) * width() / m_statColumns.size());
        m_statColumns[i].first->setGeometry(left, 80, right - left, 18);
        m_statColumns[i].second->setGeometry(left, 98, right - left, 14);
    }
    layoutSummary();
}

void MeViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    AnalyticsKit::instance().event(u"ID_GO_COME_MAIN_ME"_s);
    PointsUi::setMainTabBarHidden(false);
    const auto member = AppDelegate::instance().userInfo();
    // Written here too, because initUserInfo runs only on load and on notifications, while points
    // can change on a pushed screen.
    m_scrore->setText(QString::asprintf("%d积分", member ? member->score() : 0));
    // The member may have signed out (or been signed out) since the tab was last shown.
    if (!member)
        clearUserInfo();
    checkPendingUpload();
    initDeviceStateAfterBingdingDevice();
    if (ZRTOnline::AppIsInCheck())
        m_versionView->show();
    else
        getVersionFromServer();
    const LowerBlock block = Pedometer::instance().isStepCountingAvailable() ? kPhoneCounts : kWithSwitch;
    m_bottomContentView->move(0, block.bottomTop);
    m_scoreShopView->setGeometry(0, block.scoreShopTop, m_scoreShopView->width(), 49);
    m_secondSepView->move(0, block.secondSepTop);
    // In the upper position it has the same frame as the switch row, so it must lie on top to
    // cover it.
    m_scoreShopView->raise();
    // Last, as the content height depends on where the menu was just moved.
    layoutContent();
}

// Puts the member-dependent labels back to their empty state; buildViews also uses it to give them
// their first texts.
void MeViewController::clearUserInfo()
{
    // Stops a picture still loading for the previous member from replacing the default one.
    ImageLoader::shared().cancel(m_avatarView);
    m_avatarView->setPixmap(circular(Images::named(u"person_photo_default_icon.png"_s).toImage()));
    m_name->clear();
    m_company->clear();
    m_department->clear();
    m_scrore->setText(u"0积分"_s);
    m_percentLabel->setText(u"0%"_s);
    layoutSummary();
    for (QLabel *value : std::initializer_list<QLabel *>{m_height, m_weight, m_target, m_age})
        value->setText(u"--"_s);
    // 0 marks that nobody is shown, so initUserInfo clears again before it fills in the next
    // member.
    m_shownMemberId = 0;
}

// Fills the summary from the shared member record. It runs from viewDidLoad and from two
// notifications, which may arrive before the view exists; viewDidLoad catches up then.
void MeViewController::initUserInfo()
{
    if (!isViewLoaded())
        return;
    const auto member = AppDelegate::instance().userInfo();
    // Another member's figures never stand beside this one's (an age the birthday cannot give).
    if (!member || member->userId() != m_shownMemberId)
        clearUserInfo();
    if (!member)
        return;
    // Lets a refresh for the same member skip the clearing, so a label without a new value keeps
    // its old one.
    m_shownMemberId = member->userId();
    if (MeProfile::hasOwnAvatar(member->icon())) {
        ImageLoader::shared().setImage(m_avatarView, ImageLoader::imageAddress(member->icon()), QSize(kAvatarSide, kAvatarSide),
                                       circular(Images::named(u"person_photo_default_icon.png"_s).toImage()), circular);
    } else {
        ImageLoader::shared().cancel(m_avatarView);
        m_avatarView->setPixmap(circular(Images::named(u"person_photo_default_icon.png"_s).toImage()));
    }
    m_name->setText(member->name());
    m_company->setText(member->companyName());
    m_department->setText(member->groupName());
    m_scrore->setText(QString::asprintf("%d积分", member->score()));
    m_percentLabel->setText(QString::asprintf("%d", getUserInfoPercent(member.get())) + u'%');
    layoutSummary();
    // A height not above 0 counts as unset. %.0f rounds to whole units, so 172.6 reads "173cm".
    m_height->setText(member->height() > 0 ? QString::asprintf("%.0fcm", double(member->height())) : u"--"_s);
    m_weight->setText(member->weight() > 0 ? QString::asprintf("%.0fkg", double(member->weight())) : u"--"_s);
    m_target->setText(QString::asprintf("%d步", member->goal()));
    // Without a value the label is left alone: "--" after a change of member, otherwise the age
    // shown before.
    if (const auto age = MeProfile::ageText(member->birthDay(), Clock::current()->now().date().year()))
        m_age->setText(*age);
}

// --- The phone step-counter switch -------------------------------------------------------

void MeViewController::initAutoWalkSwitch()
{
    // The setting is stored as off, the switch shows on, hence the negation.
    m_autoWalkSwitch->setChecked(!PhoneCounterSwitch::isOff());
}

void MeViewController::setSwitchOn(bool on)
{
    // Handlers can call this before buildViews. setChecked does not emit clicked, so onAutoWalk is
    // not triggered.
    if (m_autoWalkSwitch)
        m_autoWalkSwitch->setChecked(on);
}

// Goes by the stored setting, not by the new state of the check box. Counter off with a band
// paired: ask about unbinding. Counter off without a band: turn it on. Counter on: turn it off.
void MeViewController::onAutoWalk(bool on)
{
    Q_UNUSED(on)
    const bool off = PhoneCounterSwitch::isOff();
    if (off && !UtilDevice::getPairDevices().isEmpty()) {
        showDeleteDeviceView();
        // The click has already flipped the check box; put it back, since the counter stays off
        // unless the member agrees to unbind.
        setSwitchOn(false);
        return;
    }
    AnalyticsKit::instance().event(u"ID_GO_CLICK_OPEN_PHONE_CAL"_s);
    // off still holds the old setting: true shows the switch on and stores off as false.
    setSwitchOn(off);
    PhoneCounterSwitch::setOff(!off);
}

void MeViewController::openIphoneStepCounter()
{
    setSwitchOn(true);
    PhoneCounterSwitch::setOff(false);
    updateBandingDeviceState();
}

void MeViewController::closeIphoneStepCounter()
{
    // removeDevice posts pedometerDataWorkingDone, which ends up here too. With no band left the
    // phone counter must stay on.
    if (UtilDevice::getPairDevices().isEmpty())
        return;
    setSwitchOn(false);
    PhoneCounterSwitch::setOff(true);
    updateBandingDeviceState();
}

// The pairing overrides the stored setting each time the tab appears: no band turns the phone
// counter on, a paired one turns it off.
void MeViewController::initDeviceStateAfterBingdingDevice()
{
    if (UtilDevice::getPairDevices().isEmpty())
        openIphoneStepCounter();
    else
        closeIphoneStepCounter();
    updateBandingDeviceState();
}

void MeViewController::showDeleteDeviceView()
{
    // The dialog lives on the window and may outlast this screen; the guarded pointer turns a late
    // answer into nothing.
    QPointer<MeViewController> self(this);
    UnbindDeviceView::showOnKeyWindow([self](int tag) {
        if (self)
            self->onLeftOrRightButtonSelected(tag);
    });
}

void MeViewController::onLeftOrRightButtonSelected(int tag)
{
    // Read again, as the pairing may have changed while the dialog was open.
    const QList<UtilDevice::PairDevice> devices = UtilDevice::getPairDevices();
    if (tag != UnbindDeviceView::kOpenTag || devices.isEmpty())
        return;
    // Of several paired devices the first is the one unbound.
    const UtilDevice::PairDevice &device = devices.first();
    if (UtilDevice::isOwnBleDevice(device)) {
        unbindOwnBand(deviceIdOf(device));
        return;
    }
    // A cloud band: its account link unbinds on the service and posts the deletion.
    const int productType = productTypeOf(device);
    if (productType >= 3 && productType <= 5 && cloudBandUnbinder())
        cloudBandUnbinder()(productType);
}

// The pairing is dropped locally only after the service has answered with code 1, so a refused or
// failed request leaves band and switch as they were.
void MeViewController::unbindOwnBand(const QString &deviceId)
{
    const auto member = AppDelegate::instance().userInfo();
    // Without the band's id the service could not tell which band to drop.
    if (!member || deviceId.isEmpty())
        return;
    const QVariantMap fields{{u"func"_s, u"unbind_device"_s},
                             {u"user_id"_s, QString::asprintf("%d", member->userId())},
                             {u"vcode"_s, member->vcode()},
                             {u"code"_s, deviceId}};
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [this](const ReplyValue &reply) {
            if (intForKey(reply, "code"_L1) != 1)
                return;
            // The band is still listed at this point, so the equipment row keeps its icon until
            // removeDevice deletes the record and refreshes it.
            openIphoneStepCounter();
            UtilDevice::sharedUtilDevice().clearTodayDataAfterUnbindingDevice();
            removeDevice();
        },
        [this](const APIError &) { showNetworkNotAvailable(); }, this);
}

// Drops the local pairing without asking the service: unbindOwnBand calls it after the service
// agreed, the login handler straight away.
void MeViewController::removeDevice()
{
    if (const auto member = AppDelegate::instance().userInfo()) {
        // The shared record is replaced by a changed copy, so holders of the old pointer see no
        // change under them.
        auto changed = std::make_shared<UserInfo>(*member);
        changed->setDeviceType(1);
        AppDelegate::instance().setUserInfo(changed);
    }
    UtilDevice &link = UtilDevice::sharedUtilDevice();
    link.stopDataReceive();
    link.stopSearch();
    UtilDevice::removeDevicePlist();
    updateBandingDeviceState();
    // Both names are observed by this class as well. They go out after the record is deleted
    // because closeIphoneStepCounter, run by the second, would turn the phone counter off if a
    // band were still listed.
    NotificationCenter::defaultCenter().post(u"pedometerDeviceDeleteSuccess"_s);
    NotificationCenter::defaultCenter().post(u"pedometerDataWorkingDone"_s);
}

// Runs at login. An own band left from before is dropped, while a cloud band stays paired.
void MeViewController::openPhoneStepCounterAndCloseDeviceStep()
{
    const QList<UtilDevice::PairDevice> devices = UtilDevice::getPairDevices();
    if (devices.isEmpty() || !UtilDevice::isOwnBleDevice(devices.first()))
        return;
    removeDevice();
    openIphoneStepCounter();
}

void MeViewController::updateBandingDeviceState()
{
    if (!isViewLoaded())
        return;
    const QList<UtilDevice::PairDevice> devices = UtilDevice::getPairDevices();
    if (devices.isEmpty()) {
        m_isBandingDevice->setText(u"未绑定设备"_s);
        m_isBandingDevice->show();
        m_isBandingImage->hide();
        return;
    }
    m_isBandingDevice->setText(u"已绑定设备"_s);
    m_isBandingDevice->hide();
    m_isBandingImage->show();
    // Keys are the values of productTypeOf, with 1 for an own band. For a type not listed here
    // value() gives an empty string and the icon stays as it was.
    static const QHash<int, QString> kImages{{1, u"vandry_icon.png"_s}, {3, u"xiaomi_icon.png"_s},
                                             {4, u"misfit_icon.png"_s}, {5, u"jibuqi_icon.png"_s}};
    const QString image = kImages.value(productTypeOf(devices.first()));
    if (!image.isEmpty()) {
        m_isBandingImage->setPixmap(Images::named(image, QSize(24, 24)));
        m_isBandingImage->setProperty("imageName", image);
    }
}

void MeViewController::checkPendingUpload()
{
    WalkingViewController *walking = walkingScreen();
    // A summary the member's uploads wait for is asked for again whenever the tab shows.
    if (walking)
        walking->resumeAwaitedSummary();
    // Uploads just when the day data differ from upDataString, so showing the tab again while the
    // two match starts no upload.
    const QString dayMap = UtilDevice::sharedUtilDevice().getPedometerDataForServer();
    if (walking && dayMap != AppDelegate::instance().upDataString())
        walking->uploadAction();
}

// Asks the application object first, then falls back to the root of the first tab. The result is
// null if a step of that path is missing or of another type.
WalkingViewController *MeViewController::walkingScreen() const
{
    WalkingViewController *walking = AppDelegate::instance().walkingViewController();
    if (!walking && tabBarController() && !tabBarController()->viewControllers().isEmpty()) {
        if (auto *nav = qobject_cast<NavigationController *>(tabBarController()->viewControllers().first()))
            walking = nav->viewControllers().isEmpty() ? nullptr
                                                       : qobject_cast<WalkingViewController *>(nav->viewControllers().first());
    }
    return walking;
}

// --- Update checks ------------------------------------------------------------------------

void MeViewController::requestCheck(bool withLoadingView,
                                    const std::function<void(bool newer, const QString &version)> &onCounted)
{
    // The check runs without a member too, with id 0. onCounted is called only for a usable reply;
    // a refusal or a network error ends without it.
    const auto member = AppDelegate::instance().userInfo();
    const QVariantMap fields{{u"func"_s, u"check"_s},
                             {u"user_id"_s, QString::asprintf("%d", member ? member->userId() : 0)},
                             {u"vcode"_s, member ? member->vcode() : QString()},
                             {u"type"_s, u"1"_s}};
    if (withLoadingView)
        showLoadingViewWithMessage(u"正在检查更新..."_s);
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [this, withLoadingView, onCounted](const ReplyValue &reply) {
            if (withLoadingView)
                hideLoadingView();
            const ResponseState state = ResponseState::responseStateWithDic(reply);
            // Status 1 ends the check even when the reply counts as a success.
            if (!state.isSuccess() || state.status() == 1)
                return;
            const ReplyValue info = objectForKeyNotNull(reply, "info"_L1);
            // Stored before onCounted, because the upgrade button opens the address kept here.
            m_versionUrl = textForKey(info, "url"_L1);
            const QString version = textForKey(info, "version"_L1);
            onCounted(MeProfile::isServiceVersionNewer(appVersion(), version), version);
        },
        [this](const APIError &) {
            hideLoadingView();
            showNetworkNotAvailable();
        },
        this);
}

void MeViewController::getVersionFromServer()
{
    // Asks without a loading view: the cover disappears when a newer version exists, and a failed
    // check leaves it as it was.
    requestCheck(false, [this](bool newer, const QString &) { m_versionView->setVisible(!newer); });
}

void MeViewController::checkVersion()
{
    AnalyticsKit::instance().event(u"ID_GO_CLICK_UPDATE_VERSION"_s);
    requestCheck(true, [this](bool newer, const QString &version) {
        if (!newer)
            return;
        // The alert can outlive the tab, so its handler holds a guarded pointer.
        QPointer<MeViewController> self(this);
        auto *alert = new AlertView(u"发现新版本%1"_s.arg(version), QString(), u"取消"_s, {u"升级"_s},
                                    [self](AlertView *, int index) {
                                        // Index 0 is the cancel button and 1 the upgrade.
                                        if (index == 0 || !self)
                                            return;
                                        AnalyticsKit::instance().event(u"ID_GO_CLICK_UPDATE_VERSION"_s);
                                        if (!self->m_versionUrl.isEmpty())
                                            FQSystemService::sharedService().openURL(self->m_versionUrl);
                                    });
        alert->setObjectName(u"updateAlert"_s);
        // An alert that could not be shown is freed here.
        if (!alert->showOn())
            delete alert;
    });
}

// --- The menu -----------------------------------------------------------------------------

void MeViewController::pushOnTab(ViewController *screen)
{
    // Takes over the screen it is given: the callers create it first, so without a stack it is
    // deleted here.
    if (NavigationController *nav = navigationController())
        nav->pushViewController(screen, true);
    else
        delete screen;
}

void MeViewController::prizeGivingBtnClicked()
{
    pushOnTab(new ScorePrizingViewController);
}

void MeViewController::usualProblemBtnClicked()
{
    pushOnTab(new QuestionViewController);
}

void MeViewController::onFeedBackBtnClicked()
{
    pushOnTab(new FeedBackViewController);
}

void MeViewController::onPersonInfo()
{
    pushOnTab(new PersonInfoViewController);
}

void MeViewController::onAboutUs()
{
    pushOnTab(new AboutViewController);
}

void MeViewController::onPersonNovelty()
{
    // On the window's bar-less root stack, so that the page covers the tab bar.
    Window *window = Window::keyWindow();
    // Tested before the page is made; with another kind of root nothing opens.
    auto *root = window ? qobject_cast<NavigationController *>(window->rootViewController()) : nullptr;
    if (!root)
        return;
    auto *page = new PersonalNoveltyViewController;
    const auto member = AppDelegate::instance().userInfo();
    // Id 0 stands for no signed-in member. Set before the push, so the page knows whose it is when
    // it appears.
    page->setUserID(member ? member->userId() : 0);
    root->pushViewController(page, true);
}

void MeViewController::onMyEquipment()
{
    pushOnTab(new MyEquipmentViewController);
}

void MeViewController::accountAndSecurityBtnClicked()
{
    pushOnTab(new AccountAndSecurityViewController);
}

void MeViewController::enterNotificationCenter()
{
    pushOnTab(new NotificationViewController);
}

#include "moc_meviewcontroller.cpp"
