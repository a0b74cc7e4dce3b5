/*
 * Runs the screen where a member binds or unbinds a step-counting device: a Bluetooth band, or one
 * of three linked accounts. A tile stores its choice in m_buttonType and opens a dialog, and the
 * dialog's answer starts the band search or the account's manager. The band path goes on through
 * notifications: search, pairing, verification by the service, then either a kept binding or its
 * removal. The list of paired devices in UtilDevice is the shared state, and the tile icon and the
 * lower panel are redrawn from it, so it has to be changed before they are refreshed.
 */
#include "myequipmentviewcontroller.h"

#include "equipmentdialog.h"

#include "platform/config.h"
#include "platform/kits/analyticskit.h"
#include "platform/notificationcenter.h"
#include "platform/pedometer.h"
#include "platform/refresh/dragscrollview.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "platform/ui/images.h"
#include "platform/ui/navigationcontroller.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/nullreplace.h"
#include "shell/kit/fqpagecontrol.h"
#include "shell/models/userinfo.h"
#include "shell/ui/myalertview.h"
#include "platform/ui/window.h"
#include "steps/cloud/cloudlink.h"
#include "steps/cloud/jibuqimangager.h"
#include "steps/cloud/misfitmanager.h"
#include "steps/cloud/xiaomimanager.h"
#include "steps/device/utildevice.h"
#include "platform/ui/shownlabel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kTopBarHeight = 44;
constexpr int kGuideHeight = 300;
constexpr int kGuidePages = 4;
// Shared by the empty label, the stored time and the live update, so that the line reads the same
// whichever of them wrote it.
const QString kSyncPrefix = QStringLiteral("最近同步  ");

/// How the panel shows one kind of bound device.
struct Kind {
    // The value m_buttonType takes for this device, which later selects the branch that unbinds
    // it.
    int buttonType;
    const char *icon;
    const char *name;
    // The Settings key under which the last sync time of this kind is looked up.
    const char *syncKey;
    bool bandPicture; // the band's picture, else the cloud's
};

// Indexed by the result of kindOf, so the order of the rows matters: a product type of 4 gives
// index 2, which must be the Misfit row. In each row buttonType equals the row's index.
const Kind kKinds[] = {
    {0, "vandry_icon.png", "Tessaly定制手环", "UPDATE_DEVICE_TIME_VANDRY", true},
    {1, "xiaomi_icon.png", "小米运动", "UPDATE_DEVICE_TIME_XIAOMI", false},
    {2, "misfit_icon.png", "Misfit", "UPDATE_DEVICE_TIME_MISFIT", false},
    {3, "jibuqi_icon.png", "Tessaly定制计步器", "UPDATE_DEVICE_TIME_JIBUQI", true},
};

/// The panel kind of the bound record: 0 band, 1 to 3 an account; -1 another device.
int kindOf(const UtilDevice::PairDevice &device)
{
    // This test has to come first. The paired record is a variant, and std::get throws when it
    // holds another type than the one asked for; an own band is held as a VDDeviceInfoPtr, not as
    // a DeviceInfo.
    if (UtilDevice::isOwnBleDevice(device))
        return 0;
    switch (std::get<DeviceInfo>(device).productType()) {
    case 3:
        return 1;
    case 4:
        return 2;
    case 5:
        return 3;
    default:
        return -1;
    }
}

// Makes a label that shows its text literally: with PlainText, markup in a name or a time is not
// interpreted. Size and colour come from the style sheet, so a caller that sets a new sheet has to
// carry them over.
ShownLabel *plainLabel(QWidget *parent, const QString &name, int pixelSize, const QString &colour)
{
    auto *label = new ShownLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("font-size: %1px; color: %2; background: transparent;").arg(pixelSize).arg(colour));
    return label;
}

// Makes a picture label of fixed size. The pixmap is requested at that size and scaled to the
// label, so a picture set later fills the same room.
QLabel *picture(QWidget *parent, const QString &name, const QString &image, const QSize &size)
{
    auto *label = new ShownLabel(parent);
    label->setObjectName(name);
    label->setFixedSize(size);
    label->setScaledContents(true);
    label->setPixmap(Images::named(image, size));
    return label;
}

// One text per guide page. The number of entries has to match kGuidePages, which sets the scroll
// length and the number of dots.
const QStringList &xiaomiGuide()
{
    static const QStringList pages{
        QStringLiteral("第一步\n在手机上打开小米运动，登录您的小米账号"),
        QStringLiteral("第二步\n确认小米运动已与您的手环同步步数"),
        QStringLiteral("第三步\n回到本页点击小米运动，在授权页面登录并同意授权"),
        QStringLiteral("第四步\n授权成功后，步数将每隔一段时间自动同步"),
    };
    return pages;
}

const QStringList &misfitGuide()
{
    static const QStringList pages{
        QStringLiteral("第一步\n在手机上打开Misfit，登录您的Misfit账号"),
        QStringLiteral("第二步\n确认Misfit已与您的设备同步步数"),
        QStringLiteral("第三步\n回到本页点击Misfit，在授权页面登录并同意授权"),
        QStringLiteral("第四步\n授权成功后，步数将每隔一段时间自动同步"),
    };
    return pages;
}

} // namespace

MyEquipmentViewController::MyEquipmentViewController(QWidget *parent)
    : FQBaseViewController(parent)
{
    setObjectName(QStringLiteral("MyEquipmentViewController"));
    setHidesBottomBarWhenPushed(true);
}

MyEquipmentViewController::~MyEquipmentViewController()
{
    // The timer is created in viewDidLoad, so it may still be null if the view never loaded. A
    // valid timer means a search is still being waited for; otherwise the device's work is left
    // alone.
    if (m_myTimer && m_myTimer->isValid()) {
        // Leaving during the wait ends the search and a pairing under way.
        UtilDevice &device = UtilDevice::sharedUtilDevice();
        device.stopSearch();
        device.stopDataReceive();
        MyAlertView::hideLoadingView();
    }
}

// Registers the observers, builds the page and then fills it from the current state. The content
// layout must exist before the two build methods run, as they add their widgets through
// content->layout(), and the three init calls at the end need the widgets made there.
void MyEquipmentViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    UtilDevice::sharedUtilDevice().initVandrySDK();
    m_myTimer = new Timer(this);
    connect(m_myTimer, &Timer::timeout, this, &MyEquipmentViewController::timerCallBack);

    NotificationCenter &center = NotificationCenter::defaultCenter();
    // The search reports a paired band here, which starts its verification by the service. The
    // binding is announced as a success only after that.
    center.addObserver(this, QStringLiteral("pairBluetoothDevice"),
                       [this](const Notification &n) { bandingZrtDevice(n.object); });
    // Refreshes the panel but not the tile's icon, so the code that posts this after a band was
    // verified redraws the icon itself.
    center.addObserver(this, QStringLiteral("pedometerDeviceBandingSuccess"), [this](const Notification &) {
        hideLoadingView();
        initAfterBingdingView();
    });
    center.addObserver(this, QStringLiteral("pedometerDeviceBandingFailed"), [this](const Notification &n) {
        hideLoadingView();
        const QString message = n.object.toString();
        if (!message.isEmpty())
            showAlertWithTitle(message);
    });
    // Whoever posts this must have removed the paired record already: the panel is redrawn from
    // the paired list and hides only if that is empty.
    center.addObserver(this, QStringLiteral("pedometerDeviceDeleteSuccess"), [this](const Notification &) {
        CloudLink::setMemberDeviceType(1);
        hideLoadingView();
        initAfterBingdingView();
    });
    center.addObserver(this, QStringLiteral("xiaomiShowLoadingView"), [this](const Notification &) { showLoadingView(); });
    // Writes a newly reported sync time straight into the panel, without reading Settings again.
    center.addObserver(this, QStringLiteral("updateDeviceTime"),
                       [this](const Notification &n) { m_timeLabel->setText(kSyncPrefix + n.object.toString()); });

    setStyleSheet(QStringLiteral("MyEquipmentViewController { background: #f2f2f2; }"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, kStatusStripHeight, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setFixedHeight(kTopBarHeight);
    bar->setStyleSheet(QStringLiteral("#topBar { background: #20c1d7; }"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(4, 0, 4, 0);
    auto *back = new QPushButton(QStringLiteral("‹ 返回"), bar);
    back->setObjectName(QStringLiteral("backBtn"));
    back->setFlat(true);
    back->setFixedWidth(70);
    back->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 16px; border: none; text-align: left; }"));
    connect(back, &QPushButton::clicked, this, &MyEquipmentViewController::goBack);
    auto *title = plainLabel(bar, QStringLiteral("titleLabel"), 18, QStringLiteral("white"));
    title->setText(QStringLiteral("我的设备"));
    title->setAlignment(Qt::AlignCenter);
    barLayout->addWidget(back);
    barLayout->addWidget(title, 1);
    // As wide as the back button on the other side, so the title is centred on the bar and not on
    // the room left beside the button.
    barLayout->addSpacing(70);
    layout->addWidget(bar);

    m_scroll = new DragScrollView(this);
    m_scroll->setObjectName(QStringLiteral("equipmentScroll"));
    QWidget *content = m_scroll->contentView();
    content->setObjectName(QStringLiteral("equipmentContent"));
    content->setStyleSheet(QStringLiteral("#equipmentContent { background: #f2f2f2; }"));
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(0, 0, 0, 16);
    contentLayout->setSpacing(10);
    buildBindArea(content);
    buildAfterBindingView(content);
    contentLayout->addStretch(1);
    // The content is as long as its layout wants it for the screen's width.
    m_scroll->setContentSizedByLayout(true);
    layout->addWidget(m_scroll, 1);

    initBandingButtonState();
    initAfterBingdingView();
    initScrollview();
}

// Builds the upper area with the tiles for binding. The heading takes row 0 of the grid, the tiles
// rows 1 and 2, and the search for other bands row 3.
void MyEquipmentViewController::buildBindArea(QWidget *content)
{
    auto *area = new QWidget(content);
    area->setObjectName(QStringLiteral("bindArea"));
    area->setStyleSheet(QStringLiteral("#bindArea { background: white; }"));
    area->setAttribute(Qt::WA_StyledBackground);
    auto *grid = new QGridLayout(area);
    grid->setContentsMargins(10, 12, 10, 12);
    grid->setVerticalSpacing(12);
    auto *heading = plainLabel(area, QStringLiteral("bindHeading"), 15, QStringLiteral("#666666"));
    heading->setText(QStringLiteral("选择要绑定的计步设备"));
    grid->addWidget(heading, 0, 0, 1, 2);

    struct Tile {
        const char *objectName;
        const char *image;
        const char *title;
        // A pointer to a member function lets one loop connect each tile to its own action.
        void (MyEquipmentViewController::*action)();
    };
    const Tile tiles[] = {
        {"zrtBandingButton", "bandingEquipment.png", "Tessaly定制手环", &MyEquipmentViewController::zrtDeviceBanding},
        {"xiaomiBandingButton", "xiaomi_icon.png", "小米运动", &MyEquipmentViewController::bandingXiaomiSDKAction},
        {"misfitBandingButton", "misfit_icon.png", "Misfit", &MyEquipmentViewController::bandingMisfitAction},
        {"jibuqiBandingButton", "jibuqi_icon.png", "Tessaly定制计步器", &MyEquipmentViewController::bandingJibuqiAction},
    };
    for (int i = 0; i < 4; ++i) {
        const Tile &tile = tiles[i];
        // The whole tile takes a tap, its picture and title alike: they let it through.
        auto *cell = new QPushButton(area);
        cell->setObjectName(QString::fromLatin1(tile.objectName) + QStringLiteral("Tile"));
        cell->setFlat(true);
        cell->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
        connect(cell, &QPushButton::clicked, this, tile.action);
        auto *cellLayout = new QVBoxLayout(cell);
        // A button sizes itself by its own text, none here: the tile takes its picture's
        // and title's room from its layout.
        cellLayout->setSizeConstraint(QLayout::SetMinimumSize);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(6);
        auto *button = new QPushButton(cell);
        button->setObjectName(QString::fromLatin1(tile.objectName));
        button->setFlat(true);
        button->setFixedSize(64, 64);
        button->setIconSize(QSize(60, 60));
        button->setIcon(Images::icon(QString::fromLatin1(tile.image)));
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; }"));
        // Mouse taps go past this button to the tile, so a tap runs the action once. This
        // connection serves a click made from code on the button itself.
        connect(button, &QPushButton::clicked, this, tile.action);
        auto *title = plainLabel(cell, QString::fromLatin1(tile.objectName) + QStringLiteral("Title"), 14,
                                 QStringLiteral("#333333"));
        // The titles hold Chinese characters, so they are read as UTF-8; the object names and
        // image names are plain ASCII, for which Latin-1 is enough.
        title->setText(QString::fromUtf8(tile.title));
        title->setAlignment(Qt::AlignCenter);
        title->setAttribute(Qt::WA_TransparentForMouseEvents);
        button->setAttribute(Qt::WA_TransparentForMouseEvents);
        cellLayout->addWidget(button, 0, Qt::AlignHCenter);
        cellLayout->addWidget(title);
        // Two tiles to a row below the heading: i = 0 and 1 go to row 1, and i = 3 goes to row 1 +
        // 3 / 2 = 2, column 1.
        grid->addWidget(cell, 1 + i / 2, i % 2);
        // The band tile's picture is kept because its icon changes with the binding; the other
        // tiles keep theirs.
        if (i == 0)
            m_zrtBandingButton = button;
    }
    auto *other = new QPushButton(QStringLiteral("搜索其他手环"), area);
    other->setObjectName(QStringLiteral("bandingOtherButton"));
    other->setFlat(true);
    other->setStyleSheet(QStringLiteral("QPushButton { color: #20c1d7; font-size: 14px; border: none; }"));
    connect(other, &QPushButton::clicked, this, &MyEquipmentViewController::bandingOtherDevice);
    grid->addWidget(other, 3, 0, 1, 2, Qt::AlignHCenter);
    content->layout()->addWidget(area);
}

// Builds the panel for the bound device with the parts for all kinds at once. Which of them show
// is decided later by initAfterBingdingView and showGuides, so a change of device needs no
// rebuilding.
void MyEquipmentViewController::buildAfterBindingView(QWidget *content)
{
    m_afterBindingVIew = new QWidget(content);
    m_afterBindingVIew->setObjectName(QStringLiteral("afterBindingVIew"));
    m_afterBindingVIew->setStyleSheet(QStringLiteral("#afterBindingVIew { background: white; }"));
    m_afterBindingVIew->setAttribute(Qt::WA_StyledBackground);
    auto *panel = new QVBoxLayout(m_afterBindingVIew);
    panel->setContentsMargins(0, 12, 0, 12);
    panel->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(15, 0, 15, 0);
    m_deviceIconImageView = picture(m_afterBindingVIew, QStringLiteral("deviceIconImageView"), QString(), QSize(50, 50));
    header->addWidget(m_deviceIconImageView);
    auto *names = new QVBoxLayout;
    m_deviceNameLabel = plainLabel(m_afterBindingVIew, QStringLiteral("deviceNameLabel"), 16, QStringLiteral("#333333"));
    m_timeLabel = plainLabel(m_afterBindingVIew, QStringLiteral("timeLabel"), 13, QStringLiteral("#999999"));
    m_timeLabel->setText(kSyncPrefix);
    names->addWidget(m_deviceNameLabel);
    names->addWidget(m_timeLabel);
    header->addLayout(names, 1);
    auto *unbind = new QPushButton(QStringLiteral("解除绑定"), m_afterBindingVIew);
    unbind->setObjectName(QStringLiteral("unBindingButton"));
    unbind->setFixedSize(80, 30);
    unbind->setStyleSheet(QStringLiteral("QPushButton { color: #20c1d7; font-size: 14px; border: 1px solid #20c1d7;"
                                         " border-radius: 4px; background: white; }"));
    connect(unbind, &QPushButton::clicked, this, &MyEquipmentViewController::unBindingDeviceAction);
    header->addWidget(unbind);
    panel->addLayout(header);

    m_vandryImageView = picture(m_afterBindingVIew, QStringLiteral("vandryImageView"), QStringLiteral("equipment_band.png"),
                                QSize(240, 120));
    m_xiaomiImageView = picture(m_afterBindingVIew, QStringLiteral("xiaomiImageView"),
                                QStringLiteral("equipment_cloud.png"), QSize(240, 120));
    panel->addWidget(m_vandryImageView, 0, Qt::AlignHCenter);
    panel->addWidget(m_xiaomiImageView, 0, Qt::AlignHCenter);

    m_showToast = plainLabel(m_afterBindingVIew, QStringLiteral("showToast"), 14, QStringLiteral("#666666"));
    m_showToast->setWordWrap(true);
    // Written for Misfit. For the Xiaomi account initAfterBingdingView swaps the name inside this
    // text, so the name must stay spelled exactly like the search string there.
    m_showToast->setText(QStringLiteral("请保持Misfit与设备定期同步，Misfit云端的步数会自动同步到这里，"
                                        "可能会有一定延迟。如需更换设备，请先解除绑定Misfit账号。"));
    m_jibuqiToast = plainLabel(m_afterBindingVIew, QStringLiteral("jibuqiToast"), 14, QStringLiteral("#666666"));
    m_jibuqiToast->setWordWrap(true);
    m_jibuqiToast->setText(QStringLiteral("请在Tessaly定制计步器中登录同一账号，计步器的步数会自动同步到这里。"));
    for (QLabel *text : std::initializer_list<QLabel *>{m_showToast, m_jibuqiToast}) {
        text->setContentsMargins(15, 0, 15, 0);
        panel->addWidget(text);
    }

    // The guides take the panel as their parent, so they can be built only after
    // m_afterBindingVIew has been created.
    m_scrollviewXiaomi = buildGuide(QStringLiteral("scrollviewXiaomi"), xiaomiGuide());
    m_scrollviewMisfit = buildGuide(QStringLiteral("scrollviewMisfit"), misfitGuide());
    panel->addWidget(m_scrollviewXiaomi);
    panel->addWidget(m_scrollviewMisfit);
    m_pageControl = new FQPageControl(m_afterBindingVIew);
    m_pageControl->setObjectName(QStringLiteral("pageControl"));
    // One set of dots serves both guides, which works because showGuides shows at most one of them
    // at a time.
    m_pageControl->setNumberOfPages(kGuidePages);
    // The dots stand on the white panel: the default white ones would not show.
    m_pageControl->setPageIndicatorTintColor(QColor(0xd8, 0xd8, 0xd8));
    m_pageControl->setCurrentPageIndicatorTintColor(QColor(0x20, 0xc1, 0xd7));
    m_pageControl->setFixedHeight(20);
    panel->addWidget(m_pageControl);
    content->layout()->addWidget(m_afterBindingVIew);
}

// Makes a sideways paged scroller with one label for each text. The labels have no place yet;
// initScrollview finds them by the name guidePage and sets their frames once the width is known.
DragScrollView *MyEquipmentViewController::buildGuide(const QString &name, const QStringList &pages)
{
    auto *guide = new DragScrollView(m_afterBindingVIew, Qt::Horizontal);
    guide->setObjectName(name);
    guide->setFixedHeight(kGuideHeight);
    guide->setPagingEnabled(true);
    for (const QString &text : pages) {
        auto *page = plainLabel(guide, QStringLiteral("guidePage"), 16, QStringLiteral("#333333"));
        page->setAlignment(Qt::AlignCenter);
        page->setWordWrap(true);
        page->setContentsMargins(30, 0, 30, 0);
        page->setStyleSheet(page->styleSheet() + QStringLiteral("QLabel { background: #f2fbfc; }"));
        page->setText(text);
        guide->addContentSubview(page, QRect());
    }
    // The handler gets the guide that came to rest, since both guides report to the same method.
    connect(guide, &DragScrollView::didEndDecelerating, this, [this, guide] { scrollViewDidEndDecelerating(guide); });
    return guide;
}

// Lays both guides out for the present width and sets the dots to the first page. It can be called
// again at any time after the widgets exist, and resizeEvent does so.
void MyEquipmentViewController::initScrollview()
{
    // Before the first layout the screen may have no width yet, so the window's logical width
    // stands in until a resize brings the real one.
    const int width = this->width() > 0 ? this->width() : Window::logicalScreenSize().width();
    for (DragScrollView *guide : {m_scrollviewXiaomi, m_scrollviewMisfit}) {
        if (!guide)
            continue;
        guide->setFixedWidth(width);
        // The pages lie side by side: at a width of 375 the content is 4 * 375 = 1500 long and
        // page 2 starts at 750. The labels must come back in the order in which they were added,
        // as the index gives the position.
        guide->setContentLength(kGuidePages * width);
        const auto pages = guide->findChildren<QLabel *>(QStringLiteral("guidePage"));
        for (int i = 0; i < pages.size(); ++i)
            guide->setContentSubviewFrame(pages.at(i), QRect(i * width, 0, width, kGuideHeight));
    }
    if (m_pageControl)
        m_pageControl->setCurrentPage(0);
}

void MyEquipmentViewController::scrollViewDidEndDecelerating(DragScrollView *scrollView)
{
    const int width = scrollView->viewportLength();
    const qreal offset = scrollView->contentOffset();
    for (int page = 0; page < kGuidePages; ++page) {
        // An exact comparison is enough because a page's start is a whole number: with a width of
        // 375 an offset of 750 selects page 2, and an offset between two pages leaves the dots
        // alone. Without the width check, a width of 0 would match offset 0 for each page and end
        // on the last.
        if (width > 0 && offset == qreal(page * width))
            m_pageControl->setCurrentPage(page);
    }
}

void MyEquipmentViewController::resizeEvent(QResizeEvent *event)
{
    FQBaseViewController::resizeEvent(event);
    // The guides and the dots are made while the view loads, so an earlier resize has nothing to
    // lay out.
    if (isViewLoaded()) {
        // Read before initScrollview, which sets the dots back to page 0; the page is put back
        // afterwards.
        const int page = m_pageControl->currentPage();
        initScrollview();
        m_pageControl->setCurrentPage(page);
    }
}

void MyEquipmentViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_COME_BINDING_DEVICE"));
}

void MyEquipmentViewController::goBack()
{
    if (navigationController())
        navigationController()->popViewController(true);
}

// Redraws the band tile from the paired list: one icon when nothing is paired, another when the
// first device is an own band. Any other device leaves the icon as it is. Call it after the list
// has changed, not before.
void MyEquipmentViewController::initBandingButtonState()
{
    const auto devices = UtilDevice::getPairDevices();
    if (devices.isEmpty())
        m_zrtBandingButton->setIcon(Images::icon(QStringLiteral("bandingEquipment.png")));
    else if (UtilDevice::isOwnBleDevice(devices.first()))
        m_zrtBandingButton->setIcon(Images::icon(QStringLiteral("debandingEquipment.png")));
    // Exposes the same state as a property of the button, true just when the first paired device
    // is an own band. The empty check comes first because first() needs an element.
    m_zrtBandingButton->setProperty("bound", !devices.isEmpty() && UtilDevice::isOwnBleDevice(devices.first()));
}

// Redraws the lower panel from the first paired device, and hides it when there is none. The
// names, icon and Settings key come from the matching row of kKinds.
void MyEquipmentViewController::initAfterBingdingView()
{
    const auto devices = UtilDevice::getPairDevices();
    if (devices.isEmpty()) {
        m_afterBindingVIew->hide();
        return;
    }
    m_afterBindingVIew->show();
    const int index = kindOf(devices.first());
    // A device of another product type has no row in kKinds, and -1 must not be used as an index.
    if (index < 0)
        return;
    const Kind &kind = kKinds[index];
    // Lets the unbind button act on the device shown here, as the answer to its dialog is routed
    // by m_buttonType.
    m_buttonType = kind.buttonType;
    m_deviceIconImageView->setPixmap(Images::named(QString::fromLatin1(kind.icon), QSize(50, 50)));
    m_deviceNameLabel->setText(QString::fromUtf8(kind.name));
    m_vandryImageView->setVisible(kind.bandPicture);
    m_xiaomiImageView->setVisible(!kind.bandPicture);
    const QString stamp = Settings::standard().stringValue(QString::fromLatin1(kind.syncKey));
    if (!stamp.isEmpty())
        m_timeLabel->setText(kSyncPrefix + stamp);
    // The current text is edited in place, so the swap has to work both ways: index 1 turns each
    // "Misfit" into "小米", and index 2 turns it back. With the right name already there, nothing is
    // replaced.
    QString toast = m_showToast->text();
    if (index == 1)
        toast.replace(QStringLiteral("Misfit"), QStringLiteral("小米"));
    else if (index == 2)
        toast.replace(QStringLiteral("小米"), QStringLiteral("Misfit"));
    m_showToast->setText(toast);
    m_showToast->setVisible(index == 1 || index == 2);
    m_jibuqiToast->setVisible(index == 3);
    showGuides(index);
}

// Takes the index of kKinds: 1 shows the Xiaomi guide, 2 the Misfit guide, and the dots go with
// either. For 0 and 3 all three are hidden.
void MyEquipmentViewController::showGuides(int kind)
{
    m_scrollviewXiaomi->setVisible(kind == 1);
    m_scrollviewMisfit->setVisible(kind == 2);
    m_pageControl->setVisible(kind == 1 || kind == 2);
}

void MyEquipmentViewController::showAlertWithTitle(const QString &text)
{
    EquipmentDialog::alert(this, text);
}

// The band tile both binds and unbinds. Without Bluetooth it stops at a notice; with nothing
// paired it asks to add a device, and with an own band paired it asks to unbind. If the first
// paired device is of another kind, no dialog opens.
void MyEquipmentViewController::zrtDeviceBanding()
{
    if (!UtilDevice::sharedUtilDevice().isBluetoothPowerOn()) {
        showAlertWithTitle(QStringLiteral("请确保手机蓝牙功能已打开，并支持蓝牙4.0"));
        return;
    }
    // Set before a dialog opens, because the dialog's answer arrives later and is routed by this
    // value.
    m_buttonType = 0;
    const auto devices = UtilDevice::getPairDevices();
    if (devices.isEmpty())
        showAddDeviceDialog();
    else if (UtilDevice::isOwnBleDevice(devices.first()))
        unBindingDeviceAction();
}

void MyEquipmentViewController::showAddDeviceDialog()
{
    // The dialog is on the window, which outlives the screen.
    EquipmentDialog::addDevice([self = QPointer<MyEquipmentViewController>(this)](int tag) {
        if (self)
            self->onAddDeviceSelector(tag);
    });
}

void MyEquipmentViewController::bandingXiaomiSDKAction()
{
    m_buttonType = 1;
    showAddDeviceDialog();
}

void MyEquipmentViewController::bandingMisfitAction()
{
    m_buttonType = 2;
    showAddDeviceDialog();
}

void MyEquipmentViewController::bandingJibuqiAction()
{
    m_buttonType = 3;
    showAddDeviceDialog();
}

// The dialog is a child of this screen and goes with it, so its action may hold a plain this,
// unlike the one on the window.
void MyEquipmentViewController::unBindingDeviceAction()
{
    EquipmentDialog::unbindDevice(this, Pedometer::instance().isStepCountingAvailable(),
                                  [this](int tag) { onLeftOrRightButtonSelected(tag); });
}

// With nothing paired the search starts at once, without the question that the tiles ask first. A
// paired device that is not an own band has to be unbound before; with an own band paired, nothing
// happens.
void MyEquipmentViewController::bandingOtherDevice()
{
    const auto devices = UtilDevice::getPairDevices();
    if (devices.isEmpty())
        searchBand(false);
    else if (!UtilDevice::isOwnBleDevice(devices.first()))
        unBindingDeviceAction();
}

void MyEquipmentViewController::onAddDeviceSelector(int tag)
{
    // In the add dialog 1 is the confirming button on the right; 0 cancels and changes nothing.
    if (tag != 1)
        return;
    switch (m_buttonType) {
    case 0:
        searchBand(true);
        break;
    case 1:
        XiaomiManager::sharedXiaomiManager().loginXiaomiSDK();
        break;
    // The braces give config its own scope. Without them the jump to case 3 would pass over its
    // initialisation, which C++ rejects.
    case 2: {
        const Config &config = Config::instance();
        MisfitManager::sharedMisfitManager().connectToMisfitWithAPPID(config.value(QStringLiteral("kits/misfitAppId")),
                                                                      config.value(QStringLiteral("kits/misfitAppSecret")));
        break;
    }
    case 3:
        JibuqiMangager::sharedJibuqiMangager().grantJibuqiAPP();
        break;
    default:
        break;
    }
}

void MyEquipmentViewController::onLeftOrRightButtonSelected(int tag)
{
    // The tags mean the reverse of the add dialog here: 0 on the left goes on with the unbinding,
    // and 1 on the right keeps the device.
    if (tag != 0)
        return;
    switch (m_buttonType) {
    case 0:
        unbindOwnBand();
        break;
    case 1:
        XiaomiManager::sharedXiaomiManager().logOutXiaomiSDK();
        break;
    case 2:
        MisfitManager::sharedMisfitManager().deleteGrantMisfitAPP();
        break;
    case 3:
        JibuqiMangager::sharedJibuqiMangager().deleteGrantJibuqiAPP();
        break;
    default:
        break;
    }
}

// Shows the loading view, starts a search and starts the timer that limits the wait. With
// stopFirst, data reception and a search already running are ended first. The loading view stays
// until the timer fires, an outcome is reported or the screen goes away.
void MyEquipmentViewController::searchBand(bool stopFirst)
{
    MyAlertView::showLoadingViewWithMessage(QString());
    UtilDevice &device = UtilDevice::sharedUtilDevice();
    if (stopFirst) {
        device.stopDataReceive();
        device.stopSearch();
    }
    device.searchBluetoothDevice(2);
    m_myTimer->start(kPairingWait, false);
}

void MyEquipmentViewController::timerCallBack()
{
    // A band has paired during the wait, so this is no failure. While it is being verified, the
    // reply takes the loading view away through stopWaiting.
    if (!UtilDevice::getPairDevices().isEmpty())
        return;
    // Nothing paired in time: the search ends with the wait.
    UtilDevice::sharedUtilDevice().stopSearch();
    MyAlertView::hideLoadingView();
    showAlertWithTitle(QStringLiteral("请确认设备就在附近，并且处于配对状态"));
}

// The notification carries a flag: true starts the verification, and anything that converts to
// false is ignored here.
void MyEquipmentViewController::bandingZrtDevice(const QVariant &paired)
{
    if (paired.toBool())
        verifyBand();
}

namespace {

/// Whether the band a verification was sent for is still the one bound, for the member who
/// sent it: by the reply the member may have signed out or bound something else.
bool stillPaired(int userId, const QString &deviceId)
{
    const auto member = AppDelegate::instance().userInfo();
    return member && member->userId() == userId && UtilDevice::isBoundBand(deviceId);
}

} // namespace

// Asks the service to accept the band that has just paired. A reply code of 1 confirms the
// binding; another code, or a failed request, goes to verificationRefused, which takes the band
// out again. Without a signed-in member or a known band no request is sent.
void MyEquipmentViewController::verifyBand()
{
    const auto member = AppDelegate::instance().userInfo();
    const VDDeviceInfoPtr band = UtilDevice::sharedUtilDevice().deviceInfo();
    if (!member || !band)
        return;
    const QVariantMap fields{{QStringLiteral("func"), QStringLiteral("verify_device_new")},
                             {QStringLiteral("user_id"), QString::number(member->userId())},
                             {QStringLiteral("vcode"), member->vcode()},
                             {QStringLiteral("code"), band->deviceId()},
                             {QStringLiteral("type"), QStringLiteral("0")}};
    // The reply binds the paired band, or removes it again, also when the member has left
    // the screen by then: an unverified band must not stay bound and be synced. So the
    // handlers hang on an object of their own, and the screen shows the outcome if it is
    // still there.
    auto *pending = new QObject(&UtilDevice::sharedUtilDevice());
    const QPointer<MyEquipmentViewController> self(this);
    // The id of the member and of the band are copied now, so that the reply is checked against
    // what was sent and not against whoever is signed in or whatever is bound by then.
    const int userId = member->userId();
    const QString deviceId = band->deviceId();
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [pending, self, userId, deviceId](const ReplyValue &reply) {
            pending->deleteLater();
            // The wait ends whatever the reply says, so this comes before the code is looked at.
            if (self)
                self->stopWaiting();
            if (intForKey(reply, QLatin1StringView("code")) != 1) {
                verificationRefused(self, userId, deviceId, textForKey(reply, QLatin1StringView("msg")), false);
                return;
            }
            // A late reply must not confirm something else: if the member has changed or another
            // band is bound, the success is dropped without a message.
            if (!stillPaired(userId, deviceId))
                return;
            if (self)
                self->initBandingButtonState();
            AnalyticsKit::instance().event(QStringLiteral("ID_GO_CLICK_BINDING_DEVICE"));
            if (self)
                self->showAlertWithTitle(QStringLiteral("恭喜您成功绑定了一台设备"));
            CloudLink::setMemberDeviceType(6);
            // Posted last, when the icon and the member's device type are already set. The
            // screen's observer then fills the panel from the paired list.
            NotificationCenter::defaultCenter().post(QStringLiteral("pedometerDeviceBandingSuccess"));
        },
        [pending, self, userId, deviceId](const APIError &) {
            pending->deleteLater();
            if (self)
                self->stopWaiting();
            // Not known to the service: the band is not kept unverified.
            verificationRefused(self, userId, deviceId, QString(), true);
        },
        pending);
}

// Ends the waiting state on the screen: the loading view goes, and the timer is stopped so that it
// cannot report a failed search after the reply. The timer must exist, so this may be called only
// after viewDidLoad.
void MyEquipmentViewController::stopWaiting()
{
    MyAlertView::hideLoadingView();
    if (m_myTimer->isValid())
        m_myTimer->stop();
}

// Undoes a pairing the service did not accept and tells the member why, if the screen still
// exists. It works without a screen, so it reaches the screen only through the pointer it is
// given. The flag transport selects the network notice in place of the service's message.
void MyEquipmentViewController::verificationRefused(const QPointer<MyEquipmentViewController> &screen, int userId,
                                                    const QString &deviceId, const QString &message, bool transport)
{
    // Kept in a variable because the record is removed next: asking again after that would give
    // false, and the later steps would be skipped.
    const bool paired = stillPaired(userId, deviceId);
    if (paired)
        UtilDevice::removeDevicePlist();
    // Comes after the removal, since the icon is drawn from the paired list.
    if (screen)
        screen->initBandingButtonState();
    if (paired) {
        UtilDevice &device = UtilDevice::sharedUtilDevice();
        device.stopDataReceive();
        device.stopSearch();
    }
    if (screen) {
        if (transport)
            screen->showNetworkNotAvailable();
        else
            screen->showAlertWithTitle(message);
    }
    // The band of this request is no longer the bound one, so the member's device type and the
    // other listeners are left as they are.
    if (!paired)
        return;
    // The screen's own observer does this too; without the screen nobody else would.
    CloudLink::setMemberDeviceType(1);
    NotificationCenter &center = NotificationCenter::defaultCenter();
    center.post(QStringLiteral("pedometerDataWorkingDone"));
    center.post(QStringLiteral("pedometerDeviceDeleteSuccess"));
}

// Unbinds the band at the service first and on the phone only after a reply code of 1. Until then
// the paired record stays, so a failed request leaves the band bound and the member can try again.
void MyEquipmentViewController::unbindOwnBand()
{
    const auto member = AppDelegate::instance().userInfo();
    const auto devices = UtilDevice::getPairDevices();
    // This check also guards the std::get below, which needs a first element that holds a band.
    if (!member || devices.isEmpty() || !UtilDevice::isOwnBleDevice(devices.first()))
        return;
    const QVariantMap fields{{QStringLiteral("func"), QStringLiteral("unbind_device")},
                             {QStringLiteral("user_id"), QString::number(member->userId())},
                             {QStringLiteral("vcode"), member->vcode()},
                             {QStringLiteral("code"), std::get<VDDeviceInfoPtr>(devices.first())->deviceId()}};
    APIClient::sharedClient()->requestPath(
        {}, fields,
        [this](const ReplyValue &reply) {
            if (intForKey(reply, QLatin1StringView("code")) != 1)
                return;
            // The record goes first, because the tile's icon and the panel, refreshed by the calls
            // and notifications that follow, are both drawn from the paired list.
            UtilDevice::removeDevicePlist();
            CloudLink::setMemberDeviceType(1);
            initBandingButtonState();
            UtilDevice &device = UtilDevice::sharedUtilDevice();
            device.stopDataReceive();
            device.stopSearch();
            device.clearTodayDataAfterUnbindingDevice();
            NotificationCenter &center = NotificationCenter::defaultCenter();
            center.post(QStringLiteral("pedometerDataWorkingDone"));
            // The screen's own observer answers this by hiding the loading view and, with nothing
            // left in the paired list, the panel.
            center.post(QStringLiteral("pedometerDeviceDeleteSuccess"));
        },
        [this](const APIError &) { showNetworkNotAvailable(); }, this);
}

#include "moc_myequipmentviewcontroller.cpp"
