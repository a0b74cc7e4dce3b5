/*
 * Shows the signed-in member's profile as a scrolled form of rows, lets some of them be edited and
 * posts the result. The constructor builds the rows once, and viewDidLoad fills them from the
 * member held by AppDelegate. Edits stay in the widgets and a few fields until formValues gathers
 * them, for the leave check in goBack as well as for the save in onSaveInfo. A successful reply
 * replaces the shared member, announces the change and pops the screen about a second later.
 * Birthday and address are chosen on wheels in two panels that share the extra room made under the
 * form.
 */
#include "personinfoviewcontroller.h"

#include "platform/config.h"
#include "platform/kits/analyticskit.h"
#include "platform/mainqueue.h"
#include "platform/notificationcenter.h"
#include "platform/refresh/dragscrollview.h"
#include "platform/timer.h"
#include "platform/ui/alertview.h"
#include "platform/ui/drawntext.h"
#include "platform/ui/imageloader.h"
#include "platform/ui/images.h"
#include "platform/ui/navigationcontroller.h"
#include "platform/ui/switchbutton.h"
#include "platform/ui/window.h"
#include "shell/account/accountwidgets.h"
#include "shell/account/profileform.h"
#include "shell/app/appdelegate.h"
#include "shell/client/apiclient.h"
#include "shell/client/responsestate.h"
#include "shell/foundation/imageextensions.h"
#include "shell/kit/actionsheet.h"
#include "shell/kit/datepickerview.h"
#include "shell/kit/imagepicker.h"
#include "shell/kit/inputviewhost.h"
#include "shell/kit/pickerwheels.h"
#include "shell/account/loginpresenter.h"
#include "shell/models/userinfo.h"
#include "shell/ui/textfieldlook.h"
#include "platform/ui/shownlabel.h"
#include "platform/ui/outsidetext.h"

#include <QBuffer>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include <cmath>

using namespace std::chrono_literals;

namespace {

// The first colour marks the 去设置 prompts of values still to be set; the second is for values,
// units and the avatar's own prompt.
const QString kAttention = QStringLiteral("#F35A5A");
const QString kNormal = QStringLiteral("#7A7383");
constexpr int kAvatarSide = 70;
// The values of the rows: from the titles' end to the right margin, in this size.
constexpr int kValueLeft = 120;
// The literal rectangles in buildForm end at this same edge: 120 + 235 for values, 255 + 100 for
// prompts and 285 + 70 for the avatar. Moving the edge means changing them together.
constexpr int kValueRight = 355;
constexpr int kValuePixelSize = 15;
// Between a figure and its unit.
constexpr int kUnitGap = 3;
// The avatar the service keeps; the editor holds the member's picture no larger.
constexpr QSize kSavedAvatar(260, 260);

QPixmap circular(const QImage &image)
{
    return Images::circular(image, kAvatarSide);
}

/// A row's caption: a tap on it is a tap on its row, as on any text of a row.
ShownLabel *rowTitle(QWidget *parent, const QString &text, int y)
{
    auto *title = AccountWidgets::label(parent, QString(), text, QRect(20, y, 100, 50));
    title->setStyleSheet(QStringLiteral("color: #333333; font-size: 15px;"));
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    return title;
}

/// The hairline under a row, from the titles' margin to the right edge.
void rowLine(QWidget *parent, int bottom)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QStringLiteral("rowLine"));
    line->setAttribute(Qt::WA_StyledBackground);
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->setStyleSheet(QStringLiteral("background: #eeeeee;"));
    line->setGeometry(20, bottom - 1, Autoresizing::kDesignSize.width() - 20, 1);
    Autoresizing::stretch(line);
}

QLineEdit *rowField(QWidget *parent, const QString &name, int y)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    // The field is 44 high with 3 above and below it in a row of 50. The width is provisional, as
    // the nickname, sex, height and weight rows each set their own geometry afterwards.
    field->setGeometry(120, y + 3, 180, 44);
    Autoresizing::stretch(field);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setStyleSheet(QStringLiteral("QLineEdit { border: none; background: transparent; color: #7A7383; font-size: 15px; }"));
    TextFieldLook::apply(field);
    TextFieldLook::alignLikeLabels(field);
    return field;
}

QPushButton *rowButton(QWidget *parent, const QString &name, int y)
{
    // The button covers the whole row and has to be created before the row's caption and value:
    // later siblings are stacked above earlier ones, so a button made last would cover them.
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setFlat(true);
    button->setGeometry(0, y, Autoresizing::kDesignSize.width(), 50);
    Autoresizing::stretch(button);
    button->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"
                                         "QPushButton:pressed { background: #eeeeee; }"));
    return button;
}

void setColour(QLabel *label, const QString &colour)
{
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 15px;").arg(colour));
    // The property repeats the colour beside the style sheet, where it can be read back without
    // parsing the style text. Both have to change together, which is why colours are set through
    // this function.
    label->setProperty("colour", colour);
}

/// The image base address of a host: what an empty avatar path becomes.
bool isBareImageBase(const QString &icon)
{
    // The address is compared with the bases of both the default and the second host, since a
    // member's icon may have been built on either. A match means there is a host but no picture
    // behind it.
    return icon == ImageLoader::imageBase() || icon == ImageLoader::imageBase(Config::instance().secondHost());
}

} // namespace

PersonInfoViewController::PersonInfoViewController(QWidget *parent)
    : FQBaseViewController(parent)
    , m_scrollView(new DragScrollView(this))
    , m_content(m_scrollView->contentView())
{
    setObjectName(QStringLiteral("PersonInfoViewController"));
    setHidesBottomBarWhenPushed(true);
    QPushButton *back = AccountWidgets::header(this, QStringLiteral("个人资料"));
    m_saveButton = AccountWidgets::textButton(this, QStringLiteral("saveButton"), QStringLiteral("保存"), QRect(305, 20, 60, 44),
                                              Autoresizing::FlexibleLeftMargin);
    m_scrollView->setObjectName(QStringLiteral("scrollView"));
    m_scrollView->setGeometry(0, 64, Autoresizing::kDesignSize.width(), Autoresizing::kDesignSize.height() - 64);
    Autoresizing::setMask(m_scrollView, Autoresizing::Flags(Autoresizing::FlexibleWidth) | Autoresizing::FlexibleHeight);
    // The form takes the scroll view's width and moves up and down under a drag.
    m_scrollView->setContentLength(540);
    buildForm(m_content); // placed for the design width before the scroll view sizes it
    // The two panels are children of the screen, not of the scrolled form, so they stay where they
    // are while keepAbovePanel moves the form beneath them.
    m_birthdayHost = new InputViewHost(this);
    m_addressHost = new InputViewHost(this);
    m_birthdayHost->setObjectName(QStringLiteral("birthdayInputHost"));
    m_addressHost->setObjectName(QStringLiteral("addressInputHost"));
    connect(m_birthdayHost, &InputViewHost::doneClicked, this, [this] { AccountWidgets::endEditing(this); });
    connect(m_addressHost, &InputViewHost::doneClicked, this, [this] { AccountWidgets::endEditing(this); });
    // The filter sees each panel being hidden, however that came about, and panelsGone then takes
    // back the room made for it.
    m_birthdayHost->installEventFilter(this);
    m_addressHost->installEventFilter(this);
    connect(back, &QPushButton::clicked, this, &PersonInfoViewController::goBack);
    connect(m_saveButton, &QPushButton::clicked, this, &PersonInfoViewController::onSaveInfo);
}

PersonInfoViewController::~PersonInfoViewController() = default;

PickerWheels *PersonInfoViewController::addressPicker() const
{
    return m_addressPicker;
}

DatePickerView *PersonInfoViewController::datePicker() const
{
    return m_datePicker;
}

void PersonInfoViewController::buildForm(QWidget *content)
{
    content->setObjectName(QStringLiteral("content"));
    QPushButton *headerButton = rowButton(content, QStringLiteral("headerButton"), 0);
    // This row is 90 high instead of the usual 50, which is why the rows below start at y = 90.
    headerButton->resize(headerButton->width(), 90);
    rowTitle(content, QStringLiteral("头像"), 20);
    m_headerView = new ShownLabel(content);
    m_headerView->setObjectName(QStringLiteral("headerView"));
    m_headerView->setGeometry(285, 10, kAvatarSide, kAvatarSide);
    Autoresizing::pinRight(m_headerView);
    m_headerLabel = AccountWidgets::label(content, QStringLiteral("headerLabel"), QStringLiteral("设置头像"),
                                          QRect(255, 20, 100, 50), Autoresizing::FlexibleLeftMargin);
    m_headerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setColour(m_headerLabel, kNormal);
    // The avatar and its prompt lie over the row's button: a tap on either opens it.
    m_headerView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_headerLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(headerButton, &QPushButton::clicked, this, &PersonInfoViewController::changeHeaderView);

    int y = 90;
    // Both row helpers, this one and the one for measured values, place a row at the current y and
    // then move y on by 50. The order of the calls is therefore the order of the rows on the
    // screen.
    const auto readOnly = [&](const QString &title, const QString &name) {
        rowTitle(content, title, y);
        auto *value = AccountWidgets::label(content, name, QString(), QRect(120, y, 235, 50), Autoresizing::FlexibleWidth);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setElideMode(Qt::ElideRight);
        setColour(value, kNormal);
        y += 50;
        return value;
    };
    m_name = readOnly(QStringLiteral("姓名"), QStringLiteral("name"));
    m_company = readOnly(QStringLiteral("机构"), QStringLiteral("company"));
    m_department = readOnly(QStringLiteral("分组"), QStringLiteral("department"));

    // A row of a field is a button under its caption and field: a tap on the caption, or
    // beside the field, edits the field.
    const auto focusFrom = [this](QPushButton *row, QLineEdit *field) {
        // Ending the current edit first lets the field that had the focus finish before this one
        // takes it. With the field as the connection's context, the connection goes away with the
        // field.
        connect(row, &QPushButton::clicked, field, [this, field] {
            AccountWidgets::endEditing(this);
            field->setFocus(Qt::MouseFocusReason);
        });
    };
    QPushButton *nicknameRow = rowButton(content, QStringLiteral("nicknameRow"), y);
    rowTitle(content, QStringLiteral("昵称"), y);
    m_nicknameField = rowField(content, QStringLiteral("nicknameField"), y);
    focusFrom(nicknameRow, m_nicknameField);
    m_nicknameField->setGeometry(120, y + 3, 235, 44);
    // textEdited is emitted for the user's typing but not for setText, so the handler can write
    // the shortened text back without calling itself again.
    connect(m_nicknameField, &QLineEdit::textEdited, this, &PersonInfoViewController::textFieldDidChange);
    y += 50;

    QPushButton *sexButton = rowButton(content, QStringLiteral("sexButton"), y);
    rowTitle(content, QStringLiteral("性别"), y);
    m_sexField = rowField(content, QStringLiteral("sexField"), y);
    m_sexField->setGeometry(120, y + 3, 235, 44);
    m_sexField->setReadOnly(true);
    m_sexField->setAttribute(Qt::WA_TransparentForMouseEvents);
    // This is the text for every stored sex other than 1: initUserInfo overwrites it with 男 for 1
    // and otherwise leaves it alone.
    m_sexField->setText(QStringLiteral("女"));
    connect(sexButton, &QPushButton::clicked, this, &PersonInfoViewController::changeSex);
    y += 50;

    const auto measured = [&](const QString &title, const QString &name, const QString &unit, QLabel **unitLabel,
                              QLabel **prompt) {
        QPushButton *row = rowButton(content, name + QStringLiteral("Row"), y);
        rowTitle(content, title, y);
        QLineEdit *field = rowField(content, name, y);
        focusFrom(row, field);
        // The unit ends the row where the other values end; the figure ends just before it.
        QFont unitFont = field->font();
        unitFont.setPixelSize(kValuePixelSize);
        // The unit's width is measured and rounded up so that its last pixel is not cut. If a unit
        // measured 20.3, it would get 21 and start at 355 - 21 = 334, and the figure's field would
        // be 334 - 3 - 120 = 211 wide.
        const int unitWidth = int(std::ceil(DrawnText::layout(unit, unitFont, kValueRight).width));
        const int unitLeft = kValueRight - unitWidth;
        field->setGeometry(kValueLeft, y + 3, unitLeft - kUnitGap - kValueLeft, 44);
        // The filter catches the moment the field gains focus, while editingFinished, connected
        // below, covers the end of the edit. Together they switch between the unit and the prompt.
        field->installEventFilter(this);
        *unitLabel = AccountWidgets::label(content, name + QStringLiteral("Unit"), unit, QRect(unitLeft, y, unitWidth, 50),
                                           Autoresizing::FlexibleLeftMargin);
        (*unitLabel)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        setColour(*unitLabel, kNormal);
        *prompt = AccountWidgets::label(content, name + QStringLiteral("Prompt"), QStringLiteral("去设置"),
                                        QRect(255, y, 100, 50), Autoresizing::FlexibleLeftMargin);
        (*prompt)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*prompt)->setAttribute(Qt::WA_TransparentForMouseEvents);
        setColour(*prompt, kAttention);
        y += 50;
        return field;
    };
    m_heightField = measured(QStringLiteral("身高"), QStringLiteral("heightField"), QStringLiteral("cm"), &m_heightCM, &m_heightLabel);
    m_weightField = measured(QStringLiteral("体重"), QStringLiteral("weightField"), QStringLiteral("kg"), &m_weightKg, &m_weightLabel);
    m_heightField->setValidator(nullptr);
    connect(m_heightField, &QLineEdit::editingFinished, this, [this] { showUnit(m_heightField, false); });
    connect(m_weightField, &QLineEdit::editingFinished, this, [this] { showUnit(m_weightField, false); });

    QPushButton *birthdayButton = rowButton(content, QStringLiteral("birthdayButton"), y);
    m_birthdayRow = birthdayButton;
    rowTitle(content, QStringLiteral("生日"), y);
    // This one-pixel field shows nothing useful itself. It takes the focus while the birthday
    // panel is open, and the label beside it carries the value; the address row is built the same
    // way.
    m_birthdayField = new QLineEdit(content);
    m_birthdayField->setObjectName(QStringLiteral("birthday"));
    m_birthdayField->setGeometry(0, y, 1, 1);
    m_birthdayLabel = AccountWidgets::label(content, QStringLiteral("birthdayLabel"), QString(), QRect(120, y, 235, 50), Autoresizing::FlexibleWidth);
    m_birthdayLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_birthdayLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(birthdayButton, &QPushButton::clicked, this, [this] { changeBirthday(true); });
    y += 50;

    QPushButton *addressButton = rowButton(content, QStringLiteral("addressButton"), y);
    m_addressRow = addressButton;
    rowTitle(content, QStringLiteral("所在地"), y);
    m_address = new QLineEdit(content);
    m_address->setObjectName(QStringLiteral("address"));
    m_address->setGeometry(0, y, 1, 1);
    m_addressLabel = AccountWidgets::label(content, QStringLiteral("addressLabel"), QStringLiteral("去设置"),
                                           QRect(120, y, 235, 50), Autoresizing::FlexibleWidth);
    m_addressLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_addressLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(addressButton, &QPushButton::clicked, this, [this] { changeAddress(true); });
    y += 50;

    rowTitle(content, QStringLiteral("实名显示"), y);
    m_isrname = new SwitchButton(content);
    m_isrname->setObjectName(QStringLiteral("isrname"));
    const QSize switchSize = m_isrname->sizeHint();
    // The switch keeps its own size, ends at the values' right edge and is centred in the row. A
    // hint of 51 by 31 would put it at x = 304 and 9 below the row's top.
    m_isrname->setGeometry(355 - switchSize.width(), y + (50 - switchSize.height()) / 2, switchSize.width(), switchSize.height());
    Autoresizing::pinRight(m_isrname);
    y += 50;
    // Every row, read-only or not, in the same white band with a hairline under it.
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("#content { background: white; }"));
    // The first line closes the avatar row at 90 and the others follow every 50. With ten rows of
    // 50 below the avatar, y is 590 here, so the last line lies at the form's end.
    for (int bottom = 90; bottom <= y; bottom += 50)
        rowLine(content, bottom);
    // With the present rows this gives 590, which replaces the 540 set in the constructor; 540 is
    // only the lower bound if rows are taken out.
    m_scrollView->setContentLength(std::max(y, 540));
}

void PersonInfoViewController::viewDidLoad()
{
    FQBaseViewController::viewDidLoad();
    initUserInfo();
    // A screen 480 high gets a form of 628 instead of the 590 from buildForm, so it can be
    // scrolled 38 further.
    if (Window::logicalScreenSize().height() == 480)
        m_scrollView->setContentLength(628);
    m_isChangePhoto = false;
    // Despite its name this flag decides whether goBack compares the form with the member before
    // leaving. It turns false after a successful save, and the screen then closes without a
    // question.
    m_isNeedShowToast = true;
}

void PersonInfoViewController::viewWillAppear(bool animated)
{
    FQBaseViewController::viewWillAppear(animated);
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_COME_UPDATE_USERINFO"));
}

void PersonInfoViewController::mousePressEvent(QMouseEvent *event)
{
    AccountWidgets::endEditing(this);
    FQBaseViewController::mousePressEvent(event);
}

bool PersonInfoViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The events are only observed here: each one is still handed to the base class, so focus
    // handling and hiding go on as usual.
    if (event->type() == QEvent::FocusIn && (watched == m_heightField || watched == m_weightField))
        showUnit(static_cast<QLineEdit *>(watched), true);
    if (event->type() == QEvent::Hide && (watched == m_birthdayHost || watched == m_addressHost))
        panelsGone();
    return FQBaseViewController::eventFilter(watched, event);
}

void PersonInfoViewController::initUserInfo()
{
    const auto member = AppDelegate::instance().userInfo();
    if (!member)
        return;
    initHeaderView();
    m_storedNickname = member->nickName();
    // Both forms of the name are kept. formValues compares the field with the shown form to tell
    // an untouched name from an edited one, so the two have to be set together with the field.
    m_shownNickname = OutsideText::shortened(m_storedNickname);
    m_nicknameField->setText(m_shownNickname);
    m_name->setText(member->name());
    m_company->setText(member->companyName());
    m_department->setText(member->groupName());
    if (member->sex() == 1)
        m_sexField->setText(QStringLiteral("男"));
    m_sexTag = member->sex();
    updateHeightWightLabelShow();
    m_birthday = member->birthDay();
    m_birthdayLabel->setText(m_birthday);
    m_isrname->setChecked(member->isRName() == 1);

    initAreaList();
    // The member stores only a city code. The city's entry supplies the province code for the
    // second lookup, and if the city is not found the province stays empty as well, which leads to
    // the 去设置 prompt.
    const QJsonObject city = AreaList::findByCode(m_region.area().allCities, member->locationId());
    const QJsonObject province = city.isEmpty() ? QJsonObject()
                                                : AreaList::findByCode(m_region.area().provinces,
                                                                       AreaList::code(city, QStringLiteral("provincecode")));
    const QString provinceName = AreaList::name(province);
    const QString cityName = AreaList::name(city);
    m_addressLabel->setText(provinceName.isEmpty() && cityName.isEmpty() ? QStringLiteral("去设置")
                                                                          : provinceName + QLatin1Char(' ') + cityName);
    // The shown text is written into the shared member. goBack later passes the label's text to
    // the leave check along with that same member, so both start out equal.
    member->setLocationName(m_addressLabel->text());
    // This has to come after initAreaList, which puts the region at its first entry on the first
    // load. The member's own code then stands until the region is changed, and formValues sends it
    // if the address is left alone.
    m_region.cityCode = member->locationId();
    updateLabelColor();
}

void PersonInfoViewController::initHeaderView()
{
    const auto member = AppDelegate::instance().userInfo();
    const QString icon = member ? member->icon() : QString();
    // A missing member, an empty path and a bare image base all count as having no avatar: the
    // prompt is shown in place of the picture and no load is started.
    if (icon.isEmpty() || isBareImageBase(icon)) {
        m_headerView->hide();
        m_headerLabel->show();
        return;
    }
    m_headerView->show();
    m_headerLabel->hide();
    m_headerView->setPixmap(circular(Images::named(QStringLiteral("person_photo_default_icon.png")).toImage()));
    // A picture picked meanwhile cancels this load (takeAvatar), so it is never replaced.
    ImageLoader::shared().load(m_headerView, icon, kSavedAvatar, [this](const QImage &image) {
        // A failed load leaves the default picture set above in place and m_avatar untouched.
        if (image.isNull())
            return;
        m_avatar = image;
        m_headerView->setPixmap(circular(image));
    });
}

void PersonInfoViewController::initAreaList()
{
    // The list is loaded once, on the first call. Later calls, made whenever the address wheels
    // are opened, only put the cities and the province name back to the first province, matching
    // wheels that start at row 0.
    if (!m_region.isLoaded()) {
        m_region.load(AreaList::load());
        m_region.startAtFirst();
        return;
    }
    m_region.resetCitiesToFirstProvince();
    if (!m_region.area().provinces.isEmpty())
        m_region.provinceName = AreaList::name(m_region.area().provinces.first());
}

void PersonInfoViewController::updateLabelColor()
{
    // A date of all zeros is treated as no birthday, just like an empty one. Only the label
    // changes; m_birthday keeps its raw value, which formValues passes on.
    if (m_birthday == QLatin1String("0000-00-00") || m_birthday.isEmpty()) {
        m_birthdayLabel->setText(QStringLiteral("去设置"));
        setColour(m_birthdayLabel, kAttention);
    } else {
        m_birthdayLabel->setText(m_birthday);
        setColour(m_birthdayLabel, kNormal);
    }
    // The colour is chosen by comparing the label's text, so the prompt written in initUserInfo
    // and this literal have to stay identical.
    setColour(m_addressLabel, m_addressLabel->text() == QLatin1String("去设置") ? kAttention : kNormal);
}

void PersonInfoViewController::updateHeightWightLabelShow()
{
    const auto member = AppDelegate::instance().userInfo();
    const float height = member ? member->height() : 0;
    const float weight = member ? member->weight() : 0;
    m_heightField->setText(ProfileForm::shownHeight(height));
    m_weightField->setText(ProfileForm::shownWeight(weight));
    showUnit(m_heightField, false);
    showUnit(m_weightField, false);
}

void PersonInfoViewController::showUnit(QLineEdit *field, bool editing)
{
    QLabel *unit = field == m_heightField ? m_heightCM : m_weightKg;
    QLabel *prompt = field == m_heightField ? m_heightLabel : m_weightLabel;
    // The unit and the prompt are never shown together. An empty height reads 去设置, changes to cm
    // once the field gains focus, and goes back to the prompt if the edit ends with nothing typed.
    const bool show = editing || !field->text().isEmpty();
    unit->setVisible(show);
    prompt->setVisible(!show);
}

void PersonInfoViewController::textFieldDidChange()
{
    const QString text = m_nicknameField->text();
    const QString capped = ProfileForm::cappedNickname(text);
    // The text is written back only when it was actually shortened, because setText moves the
    // cursor to the end and would disturb typing in the middle of the name.
    if (capped != text)
        m_nicknameField->setText(capped);
}

void PersonInfoViewController::changeHeaderView()
{
    Window *window = Window::keyWindow();
    QWidget *over = window && window->rootViewController() ? static_cast<QWidget *>(window->rootViewController()) : this;
    // The sheet and the picker can call back after this screen has gone. Each handler therefore
    // checks the guarded pointer before touching the screen.
    QPointer<PersonInfoViewController> self(this);
    ActionSheet::show(QStringLiteral("修改头像"), QStringLiteral("取消"),
                      {QStringLiteral("从相册选取"), QStringLiteral("拍照")}, over, [self, over](int index) {
                          // Index 0 is the photo library and 1 the camera, in the order of the
                          // list above; a higher index chooses neither.
                          if (!self || index > 1)
                              return;
                          const auto source = index == 0 ? ImagePicker::Source::PhotoLibrary : ImagePicker::Source::Camera;
                          if (!ImagePicker::isSourceTypeAvailable(source)) {
                              self->showToast(QStringLiteral("此设备没有可用的相机"));
                              return;
                          }
                          ImagePicker::Handlers handlers;
                          handlers.picked = [self](const QImage &edited) {
                              if (self)
                                  self->takeAvatar(edited);
                          };
                          handlers.unreadable = [self] {
                              if (self)
                                  self->showToast(QStringLiteral("无法读取该图片"));
                          };
                          ImagePicker::present(source, over, handlers);
                      });
}

void PersonInfoViewController::takeAvatar(const QImage &edited)
{
    if (edited.isNull())
        return;
    // onSaveInfo uploads a picture only when this flag is set. m_avatar alone cannot tell, since
    // it also holds the picture that initHeaderView loaded for the member.
    m_isChangePhoto = true;
    ImageLoader::shared().cancel(m_headerView);
    m_avatar = edited;
    m_headerView->show();
    m_headerLabel->hide();
    m_headerView->setPixmap(circular(edited));
}

void PersonInfoViewController::changeSex()
{
    const auto member = AppDelegate::instance().userInfo();
    m_sexTag = member ? member->sex() : 0;
    // A chooser still open from an earlier tap is removed first, so there is one at most. Deleting
    // a null pointer does nothing, which covers the first tap.
    delete m_sexChooser.data();
    auto *dim = new QWidget(this);
    m_sexChooser = dim;
    dim->setObjectName(QStringLiteral("sexChooser"));
    dim->setAttribute(Qt::WA_StyledBackground);
    dim->setStyleSheet(QStringLiteral("#sexChooser { background-color: rgba(0, 0, 0, 64); }"));
    dim->setGeometry(rect());
    auto *panel = new QWidget(dim);
    panel->setObjectName(QStringLiteral("sexPanel"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(QStringLiteral("#sexPanel { background: rgb(32, 193, 215); }"));
    panel->setGeometry((width() - 270) / 2, (height() - 114) / 2, 270, 114);
    auto *card = new QWidget(panel);
    card->setStyleSheet(QStringLiteral("background: white;"));
    card->setGeometry(1, 1, 268, 76);
    const auto choice = [&](const QString &title, int tag, int y) {
        auto *button = new QPushButton(title, panel);
        button->setObjectName(tag == 1 ? QStringLiteral("man") : QStringLiteral("women"));
        button->setGeometry(1, y, 268, 38);
        connect(button, &QPushButton::clicked, this, [this, tag] { chooseSex(tag); });
        return button;
    };
    m_man = choice(QStringLiteral("男"), 1, 1);
    auto *line = new QWidget(panel);
    line->setStyleSheet(QStringLiteral("background: rgb(225, 225, 225);"));
    line->setGeometry(8, 39, 254, 1);
    m_women = choice(QStringLiteral("女"), 0, 40);
    auto *confirm = new QPushButton(QStringLiteral("确定"), panel);
    confirm->setObjectName(QStringLiteral("sexConfirm"));
    confirm->setGeometry(0, 77, 270, 38);
    confirm->setStyleSheet(QStringLiteral("QPushButton { color: white; background: rgb(32, 193, 215); border: none; font-size: 17px; }"));
    connect(confirm, &QPushButton::clicked, this, &PersonInfoViewController::confirmSex);
    // The buttons have to exist before this call, as it paints both of them to show the starting
    // choice.
    chooseSex(m_sexTag);
    dim->show();
    dim->raise();
}

void PersonInfoViewController::chooseSex(int tag)
{
    // A tap on a choice changes only the tag and the two buttons; the form's field is not written
    // until confirmSex. A tag other than 1 is painted as 女, the same split that confirmSex makes.
    m_sexTag = tag;
    const auto paint = [](QPushButton *button, bool chosen) {
        const int grey = chosen ? 102 : 221;
        button->setStyleSheet(QStringLiteral("QPushButton { background: white; border: none; font-size: 17px; color: rgb(%1, %1, %1); }")
                                  .arg(grey));
        button->setProperty("chosen", chosen);
    };
    paint(m_man, tag == 1);
    paint(m_women, tag != 1);
}

void PersonInfoViewController::confirmSex()
{
    if (m_sexChooser) {
        m_sexChooser->hide();
        // Deletion is put off to the event loop because this runs from a click on a button inside
        // the chooser, which must outlive its own signal. Hiding it first makes it vanish at once.
        m_sexChooser->deleteLater();
    }
    m_sexField->setText(m_sexTag == 1 ? QStringLiteral("男") : QStringLiteral("女"));
}

void PersonInfoViewController::changeBirthday(bool fromButton)
{
    if (fromButton) {
        auto *picker = new DatePickerView;
        m_datePicker = picker;
        // The wheels start at the birthday shown; without one ("去设置") they start at today.
        picker->setDate(QDate::fromString(m_birthday, QStringLiteral("yyyy-MM-dd")));
        // Each turn of the wheels writes the date straight into m_birthday and the label. The
        // panel's done button merely ends the edit, so it has nothing to commit.
        connect(picker, &DatePickerView::valueChanged, this, [this](const QDate &date) {
            m_birthday = date.toString(QStringLiteral("yyyy-MM-dd"));
            m_birthdayLabel->setText(m_birthday);
            updateLabelColor();
        });
        m_birthdayHost->setInputView(picker);
    }
    // The other panel is closed before this one opens, so the two are not up together.
    // changeAddress does the same the other way round.
    m_addressHost->endEditing();
    m_birthdayField->setFocus();
    m_birthdayHost->beginEditing();
    keepAbovePanel(m_birthdayRow, m_birthdayHost);
}

void PersonInfoViewController::changeAddress(bool fromButton)
{
    // The region is reset before the wheels are built or reloaded, because they read their row
    // counts and titles from it through the two callbacks below.
    initAreaList();
    if (fromButton) {
        auto *picker = new PickerWheels(
            2, [this](int c) { return m_region.rowCount(c); }, [this](int r, int c) { return m_region.title(r, c); });
        m_addressPicker = picker;
        connect(picker, &PickerWheels::didSelectRow, this, &PersonInfoViewController::addressWheelSelected);
        m_addressHost->setInputView(picker);
    }
    m_birthdayHost->endEditing();
    m_address->clearFocus();
    m_address->setFocus();
    if (m_addressPicker) {
        // The wheels are reloaded and both set to row 0, in line with the reset region. The
        // address label is not written here, so opening the panel leaves the shown address as it
        // was.
        m_addressPicker->reloadAllComponents();
        m_addressPicker->selectRow(0, 0);
        m_addressPicker->selectRow(0, 1);
    }
    m_addressHost->beginEditing();
    keepAbovePanel(m_addressRow, m_addressHost);
}

void PersonInfoViewController::keepAbovePanel(const QWidget *row, const InputViewHost *host)
{
    // The panel lies over the form's end: the form takes room under its end as tall as the
    // panel, as a phone's form does for its keyboard, and moves up just enough for the row,
    // which stays below the form's top.
    if (!m_roomForPanel) {
        // The form's own length is noted only when no room has been added yet. Taking it again
        // while moving from one panel to the other would count the first panel's room as part of
        // the form.
        m_formLength = m_scrollView->contentLength();
        m_roomForPanel = true;
    }
    const int panelTop = host->panelTop();
    // With a screen 667 high and a panel starting at 407, a form of 590 grows by 260 to 850,
    // enough to bring its last rows above the panel.
    m_scrollView->setContentLength(m_formLength + (height() - panelTop));
    const qreal above = panelTop - m_scrollView->y(); // the form's part in sight above the panel
    const qreal offset = m_scrollView->contentOffset();
    // The offset grows only if the row would be hidden. With the scroll view at y = 64, 407 - 64 =
    // 343 stays in sight; the address row at 490 ends at 540, so an offset of 0 becomes 197. The
    // cap at the row's own y keeps its top in view.
    m_scrollView->setContentOffset(std::min(std::max(offset, row->y() + row->height() - above), qreal(row->y())));
}

void PersonInfoViewController::panelsGone()
{
    // One panel may be hidden because the other is taking over, so the room stays while either is
    // still editing. Without the first test, a hide with no room added would write back a length
    // that was never noted.
    if (!m_roomForPanel || m_birthdayHost->isEditing() || m_addressHost->isEditing())
        return;
    m_roomForPanel = false;
    m_scrollView->setContentLength(m_formLength);
    m_scrollView->springBack();
}

void PersonInfoViewController::addressWheelSelected(int row, int component)
{
    if (component == 1) {
        m_region.chooseCity(row);
    } else {
        // Component 0 is the province. A new province changes the city list, so the city wheel
        // goes to its first row and is reloaded; if the province has no cities, the label keeps
        // its former text.
        const bool hasCities = m_region.chooseProvince(row);
        m_addressPicker->selectRow(0, 1, true);
        m_addressPicker->reloadComponent(1);
        if (!hasCities)
            return;
    }
    m_addressLabel->setText(m_region.text());
    updateLabelColor();
}

void PersonInfoViewController::goBack()
{
    const auto member = AppDelegate::instance().userInfo();
    if (!m_isNeedShowToast || !member) {
        popSelf();
        return;
    }
    // An unchanged form closes at once, a sex that fails the check keeps the screen open with a
    // message, and a changed form goes on to the question below.
    switch (ProfileForm::leaveCheck(*member, m_isChangePhoto, formValues(), m_addressLabel->text())) {
    case ProfileForm::LeaveCheck::Unchanged:
        popSelf();
        return;
    case ProfileForm::LeaveCheck::BadSex:
        showToast(QStringLiteral("性别填写错误"));
        return;
    case ProfileForm::LeaveCheck::Changed:
        break;
    }
    QPointer<PersonInfoViewController> self(this);
    auto *alert = new AlertView(QStringLiteral("提示"), QStringLiteral("资料还未保存，确认退出么?"), QStringLiteral("取消"),
                                {QStringLiteral("确定")}, [self](AlertView *, int index) {
                                    // Only index 1, the confirming button, leaves the screen. The
                                    // pointer is checked because the alert may answer after the
                                    // screen has been destroyed.
                                    if (self && index == 1)
                                        self->popSelf();
                                });
    alert->setTag(2);
    alert->setObjectName(QStringLiteral("leaveConfirmation"));
    alert->showOn();
}

ProfileForm::Values PersonInfoViewController::formValues() const
{
    ProfileForm::Values values;
    // A long name, or one stacking marks, is shown cut: left as shown it is still the
    // member's own name, which the leave check compares and the save sends back whole.
    const QString typed = m_nicknameField->text();
    values.nicknameKept = typed == m_shownNickname;
    values.nickname = values.nicknameKept ? m_storedNickname : typed;
    values.isrname = m_isrname->isChecked();
    values.sexText = m_sexField->text();
    values.heightText = m_heightField->text();
    values.weightText = m_weightField->text();
    values.birthday = m_birthday;
    values.cityCode = m_region.cityCode;
    return values;
}

void PersonInfoViewController::popSelf()
{
    if (navigationController())
        navigationController()->popViewController(true);
}

void PersonInfoViewController::onSaveInfo()
{
    AnalyticsKit::instance().event(QStringLiteral("ID_GO_CLICK_SAVE_INFO"));
    // Edits are ended before the form is read, so a field still being typed in is finished first.
    AccountWidgets::endEditing(this);
    // A tap during a running save stops here, so one form is not posted twice at the same time.
    if (m_saving)
        return;
    const ProfileForm::Values values = formValues();
    // The check returns the text of the first message to show, and an empty text means the form
    // may be sent. It runs before the button is disabled, so a rejected form needs nothing undone.
    const QString notice = ProfileForm::saveCheck(values);
    if (!notice.isEmpty()) {
        showToast(notice);
        return;
    }
    const auto member = AppDelegate::instance().userInfo();
    if (!member)
        return;
    m_saving = true;
    m_saveButton->setEnabled(false);
    showLoadingViewWithMessage(QStringLiteral("保存中..."));

    QList<HTTPClient::FilePart> files;
    // A picture goes along only if a new one was picked in this visit; otherwise the file list is
    // empty and just the fields are posted.
    if (m_isChangePhoto && !m_avatar.isNull()) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // The picture is cut to 260 by 260 and written as JPEG through the buffer straight into
        // the byte array. If writing yields no bytes, the form is sent without a file.
        imageByScalingAndCroppingForSize(m_avatar, kSavedAvatar).save(&buffer, "JPEG", 80);
        if (!jpeg.isEmpty())
            files << HTTPClient::FilePart{QStringLiteral("photo"), QStringLiteral("avatar.jpg"), QStringLiteral("image/jpg"), jpeg};
    }
    // This reverses the three steps taken just before the request, and both the reply and the
    // error handler have to call it. If one did not, m_saving would stay true and later taps on
    // save would be ignored.
    const auto done = [this] {
        m_saving = false;
        hideLoadingView();
        m_saveButton->setEnabled(true);
    };
    APIClient::sharedClient()->postMultipart(
        QString(), ProfileForm::saveFields(member->userId(), member->vcode(), values), files,
        [this, done](const ReplyValue &reply) {
            // The loading view is taken down before the reply is examined, because the outcome may
            // put up a message or the login screen.
            done();
            saveReplied(reply);
        },
        [this, done](const APIError &) {
            done();
            showNetworkNotAvailable();
        },
        this);
}

void PersonInfoViewController::saveReplied(const ReplyValue &reply)
{
    switch (ProfileForm::saveOutcome(reply)) {
    case ProfileForm::SaveOutcome::ForcedRelogin:
        // Decoding posts the forced re-login; the member is not stored.
        ResponseState::responseStateWithDic(reply);
        return;
    case ProfileForm::SaveOutcome::Unusable:
        showNetworkNotAvailable();
        return;
    case ProfileForm::SaveOutcome::Refused:
        ResponseState::responseStateWithDic(reply);
        showToast(QStringLiteral("验证码错误"));
        presentLogin();
        return;
    case ProfileForm::SaveOutcome::Saved:
        break;
    }
    ResponseState::responseStateWithDic(reply);
    // The new member is stored before the notification goes out, so observers that read it from
    // AppDelegate find the saved values.
    AppDelegate::instance().setUserInfo(UserInfo::userInfoWithDic(reply));
    NotificationCenter::defaultCenter().post(QStringLiteral("notification_profile_update"));
    showToast(QStringLiteral("保存成功"));
    // From here on a tap on back leaves without a question, even during the second before the
    // screen closes by itself.
    m_isNeedShowToast = false;
    QPointer<PersonInfoViewController> self(this);
    // The delay leaves the success message in view before the pop, which then goes through the
    // main queue. The guarded pointer covers a screen destroyed in the meantime.
    Timer::singleShot(1s, this, [self] {
        MainQueue::async(self, [self] {
            if (self)
                self->popSelf();
        });
    });
}

void PersonInfoViewController::presentLogin()
{
    LoginPresenter::presentAsLaunchLogin();
}
