/*
 * Keeps the count in the title text itself: each running tick reads the number back from it, takes
 * one off and announces the new text.
 */
#include "codecountdown.h"

#include "platform/timer.h"

using namespace std::chrono_literals;

CodeCountdown::CodeCountdown(QObject *parent)
    : QObject(parent)
    , m_timer(new Timer(this))
{
    connect(m_timer, &Timer::timeout, this, &CodeCountdown::timeDown);
    m_timer->start(1s, true);
    m_timer->pause();
}

CodeCountdown::~CodeCountdown() = default;

QString CodeCountdown::resendTitle()
{
    return QStringLiteral("重新发送");
}

void CodeCountdown::start()
{
    m_running = true;
    m_title = QStringLiteral("60s");
    Q_EMIT ticked(m_title);
    m_timer->fireDateNow();
}

void CodeCountdown::timeDown()
{
    if (!m_running)
        return;
    // "0s" stays up for one whole tick. The state is settled and the timer paused before the
    // signals, so a slot may call start() again.
    if (m_title == QLatin1String("0s")) {
        m_running = false;
        m_title = resendTitle();
        m_timer->pause();
        Q_EMIT ticked(m_title);
        Q_EMIT finished();
        return;
    }
    // "59s" loses its last character, parses as 59 and becomes "58s".
    const int left = m_title.chopped(1).toInt() - 1;
    m_title = QStringLiteral("%1s").arg(std::max(0, left));
    Q_EMIT ticked(m_title);
}
