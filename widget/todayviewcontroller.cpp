#include "todayviewcontroller.h"

#include "hostappopener.h"
#include "sharedsettings.h"
#include "todaypedometer.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <algorithm>

namespace {

const QString kNumberKey = QStringLiteral("MyNumberKey");
const QString kDeviceTypeKey = QStringLiteral("deviceType");
// "deviceType" 1: the phone itself counts the member's steps; 0: nobody is signed in.
constexpr qint64 kPhoneDeviceType = 1;
constexpr qint64 kNobody = 0;
const QString kNoNumber = QStringLiteral("--");
// The most steps of a day: a larger or negative count is none the app wrote, and shows as none.
constexpr qint64 kMaxDaySteps = 480000;

// Where the number starts; the unit goes right behind its measured width.
constexpr int kMarginX = 16;
constexpr int kNumberY = 19;
// The unit's bottom sits near the number's baseline.
constexpr int kUnitY = 38;

QFont systemFontOfSize(int size)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, size));
    return font;
}

} // namespace

TodayViewController::TodayViewController(SharedSettings *settings, TodayPedometer *pedometer, HostAppOpener *opener,
                                         Now now, QWidget *parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_pedometer(pedometer)
    , m_opener(opener)
    , m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTime(); }))
    , m_numLabel(new QLabel(this))
    , m_stepStr(new QLabel(this))
{
    setObjectName(QStringLiteral("TodayViewController"));
    setFixedSize(kWidth, kHeight);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2f, 0x36));
    palette.setColor(QPalette::WindowText, Qt::white);
    setPalette(palette);

    m_numLabel->setObjectName(QStringLiteral("numLabel"));
    m_numLabel->setTextFormat(Qt::PlainText);
    m_numLabel->setFont(systemFontOfSize(kNumberFontSize));
    m_numLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_numLabel->setGeometry(kMarginX, kNumberY, kWidth - kMarginX, int(kNumberHeight));
    // Nothing known yet: not a count of 0.
    m_numLabel->setText(kNoNumber);

    m_stepStr->setObjectName(QStringLiteral("stepStr"));
    m_stepStr->setTextFormat(Qt::PlainText);
    m_stepStr->setFont(systemFontOfSize(17));
    m_stepStr->setText(QStringLiteral("步"));
    m_stepStr->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    const double width = getWidthWithText(m_numLabel->text(), kNumberFontSize, kNumberHeight);
    m_stepStr->setGeometry(kMarginX + int(width + 3), kUnitY, 30, 24);

    connect(m_settings, &SharedSettings::changed, this, &TodayViewController::updateNumberLabelText);
    updateNumberLabelText();
}

TodayViewController::~TodayViewController() = default;

QString TodayViewController::hostAppUrl()
{
    return QStringLiteral("iOSWidgetApp://action=GotoHomePage");
}

void TodayViewController::widgetPerformUpdate(const std::function<void(UpdateResult)> &completion)
{
    if (completion)
        completion(UpdateResult::NewData);
}

qint64 TodayViewController::stepSource() const
{
    return m_settings->integerForKey(kDeviceTypeKey);
}

bool TodayViewController::phoneCountsSteps() const
{
    return stepSource() == kPhoneDeviceType && m_pedometer->isStepCountingAvailable();
}

void TodayViewController::updateNumberLabelText()
{
    if (stepSource() == kNobody) {
        showNoMember();
        return;
    }
    if (phoneCountsSteps())
        return; // the phone's own count is shown, asked on appearing
    const qint64 steps = m_settings->integerForKey(kNumberKey);
    if (steps < 0 || steps > kMaxDaySteps) {
        showNumber(kNoNumber);
        return;
    }
    // Home's figure for the source in use, 0 included: a band bound after the phone counted
    // starts from 0, and the phone's count must not stand in for it.
    const QString text = QString::number(steps);
    if (text != m_numLabel->text()) {
        showNumber(text);
        return;
    }
    m_shownDay = m_now().date();
    m_shownSource = stepSource();
}

void TodayViewController::updateHealthKitData()
{
    if (!m_pedometer->isStepCountingAvailable())
        return;
    if (stepSource() == kNobody) {
        showNoMember();
        return;
    }
    if (stepSource() != kPhoneDeviceType) {
        showNumber(QStringLiteral("0"));
        return;
    }
    // The answer may come on another thread: it goes to the main thread, and is dropped
    // there when the widget is gone.
    const QPointer<TodayViewController> self(this);
    m_pedometer->queryPedometerData(getStartDateWithTime(0), m_now(), [self](std::optional<qint64> steps) {
        if (!steps || *steps < 0 || *steps > kMaxDaySteps)
            return;
        const QString text = QString::number(*steps);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, text] {
            if (self)
                self->updateStepLabel(text);
        }, Qt::QueuedConnection);
    });
}

void TodayViewController::updateStepLabel(const QString &text)
{
    const qint64 source = stepSource();
    if (source == kNobody)
        return; // an answer that outlived the member
    const qint64 value = text.toLongLong();
    const QDate today = m_now().date();
    if (value == 0) {
        // The phone's 0 never hides its own count of today; but a number shown on an earlier
        // day is yesterday's total, and one shown for another step source (a band's, before
        // the phone took over) is not the phone's count.
        const bool earlierDay = m_shownDay.isValid() && m_shownDay < today;
        const bool otherSource = m_shownSource != kNobody && m_shownSource != source;
        if ((earlierDay || otherSource) && m_numLabel->text() != QLatin1String("0"))
            showNumber(QStringLiteral("0"));
        return;
    }
    if (value == m_numLabel->text().toLongLong()) {
        m_shownDay = today;
        return;
    }
    showNumber(text);
}

void TodayViewController::showNoMember()
{
    showNumber(kNoNumber);
    m_shownDay = QDate();
    m_shownSource = kNobody;
}

void TodayViewController::showNumber(const QString &text)
{
    m_numLabel->setText(text);
    m_shownDay = m_now().date();
    m_shownSource = stepSource();
    const double width = getWidthWithText(text, kNumberFontSize, kNumberHeight);
    m_stepStr->move(kMarginX + int(width + 3), m_stepStr->y());
}

void TodayViewController::openHostApp()
{
    m_opener->open(hostAppUrl());
}

double TodayViewController::getWidthWithText(const QString &text, int fontSize, double height)
{
    const QFontMetricsF metrics(systemFontOfSize(fontSize));
    return metrics.boundingRect(QRectF(0, 0, kWidth, height), Qt::TextWordWrap, text).width();
}

QDateTime TodayViewController::getStartDateWithTime(double offset) const
{
    return zeroDate(m_now().addMSecs(qint64(offset * 1000)));
}

QDateTime TodayViewController::zeroDate(const QDateTime &date)
{
    // From the calendar: on a day that starts after 00:00 (a clock change at midnight)
    // this is the day's first moment, where reading "00:00:00" back would give nothing.
    return date.toLocalTime().date().startOfDay();
}

void TodayViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    updateHealthKitData();
    updateNumberLabelText();
}

void TodayViewController::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openHostApp();
}

#include "moc_todayviewcontroller.cpp"
