/*
 * Draws a ring of eight cells round a draw button and runs a highlight along it. A click starts
 * prizeStart(), which resets the step and starts the timer; each timeout calls advance(), which
 * moves the highlight, slows the timer and finally stops it. The step count drives all of this,
 * and the sorted prizes are only kept for readers of models().
 */
#include "prizeplateview.h"

#include "platform/notificationcenter.h"
#include "platform/timer.h"

#include <QPushButton>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

constexpr int kCellSize = 60;
// The ring of cells, clockwise round the button in the middle of a 3 × 3 square.
constexpr QPoint kRing[PrizePlateView::kCells] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};

} // namespace

PrizePlateView::PrizePlateView(QWidget *parent)
    : QWidget(parent)
    , m_button(new QPushButton(QStringLiteral("抽奖"), this))
{
    setObjectName(QStringLiteral("PrizePlateView"));
    resize(kCellSize * 3, kCellSize * 3);
    for (int i = 0; i < kCells; ++i) {
        m_cells[i] = new QWidget(this);
        m_cells[i]->setObjectName(QStringLiteral("cell%1").arg(i));
        m_cells[i]->setAttribute(Qt::WA_StyledBackground);
        // Each cell is inset by 2 on all sides: cell 3, at column 2 and row 1, sits at (122, 62)
        // and is 56 wide.
        m_cells[i]->setGeometry(kRing[i].x() * kCellSize + 2, kRing[i].y() * kCellSize + 2, kCellSize - 4, kCellSize - 4);
        paintCell(i, "green");
    }
    m_button->setObjectName(QStringLiteral("plateBtn"));
    m_button->setGeometry(kCellSize + 2, kCellSize + 2, kCellSize - 4, kCellSize - 4);
    connect(m_button, &QPushButton::clicked, this, &PrizePlateView::prizeStart);
}

PrizePlateView::~PrizePlateView() = default;

PrizePlateView *PrizePlateView::showPrizePlateInView(QWidget *host, QList<ScorePrizeRef> models)
{
    // Ids compare as numbers, so "10" comes before "9", which a text comparison would reverse.
    // Equal ids keep the order they came in.
    std::stable_sort(models.begin(), models.end(), [](const ScorePrizeRef &a, const ScorePrizeRef &b) {
        return integerValueOf(a->prize_id) > integerValueOf(b->prize_id);
    });
    auto *plate = new PrizePlateView(host);
    plate->m_models = std::move(models);
    plate->show();
    return plate;
}

void PrizePlateView::paintCell(int index, const char *colour)
{
    m_cells[index]->setStyleSheet(QStringLiteral("background: %1;").arg(QLatin1String(colour)));
}

void PrizePlateView::prizeStart()
{
    // The button stays off during a run, so a second click cannot reset the step halfway.
    m_button->setEnabled(false);
    NotificationCenter::defaultCenter().addObserver(this, QStringLiteral("deleteTimer"),
                                                    [this](const Notification &) { cancleTimer(); });
    m_step = 0;
    // The timer is made and connected once; a second connection would move the highlight twice per
    // timeout.
    if (!m_timer) {
        m_timer = new Timer(this);
        connect(m_timer, &Timer::timeout, this, &PrizePlateView::advance);
    }
    m_timer->start(100ms, true);
}

void PrizePlateView::advance()
{
    if (m_step > 0)
        paintCell(m_step % kCells, "green");
    ++m_step;
    // The step has already been raised, so a run lights cell 1 first, and step 30 lights cell 30 %
    // 8 = 6.
    paintCell(m_step % kCells, "orange");
    // 24 steps of 0.1 s take 2.4 s, and the last 6 of 0.8 s take 4.8 s.
    if (m_step == kFastSteps)
        m_timer->start(800ms, true);
    if (m_step >= kLastStep) {
        cancleTimer();
        m_button->setEnabled(true);
    }
}

void PrizePlateView::cancleTimer()
{
    // There is no timer before the first run.
    if (m_timer)
        m_timer->stop();
}

#include "moc_prizeplateview.cpp"
