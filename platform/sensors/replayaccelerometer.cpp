#include "replayaccelerometer.h"

#include "platform/clock.h"
#include "platform/documents.h"
#include "platform/timer.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

namespace {
// Samples are paced on the steady clock: a wall clock set back stalls no replay.
double replayClockSeconds()
{
    return double(Clock::current()->monotonicMSecs()) / 1000.0;
}

Q_LOGGING_CATEGORY(lcReplay, "korvane.accelerometer.replay")

/// The time one pass takes before the next begins: the recording plus one mean sample gap.
double passLength(const QList<AccelerationSample> &samples)
{
    const double span = samples.last().timestamp - samples.first().timestamp;
    const double gap = samples.size() > 1 ? span / double(samples.size() - 1) : 0;
    return gap > 0 ? span + gap : span + 1.0; // samples that all share one time: one pass a second
}
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

/// Exactly four finite numbers separated by commas.
bool readFields(std::string_view line, double (&values)[4])
{
    for (int i = 0; i < 4; ++i) {
        const std::size_t comma = line.find(',');
        if ((i < 3) == (comma == std::string_view::npos))
            return false;
        const std::string_view field = trimmed(line.substr(0, comma));
        const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), values[i]);
        if (error != std::errc() || end != field.data() + field.size() || field.empty() || !std::isfinite(values[i]))
            return false;
        line.remove_prefix(comma == std::string_view::npos ? line.size() : comma + 1);
    }
    return true;
}
} // namespace

ReplayAccelerometer::ReplayAccelerometer(const QString &filePath, bool loop, QObject *parent)
    : ReplayAccelerometer(QList<AccelerationSample>(), loop, parent)
{
    // The member's own file: read where it is, never moved or written, however it is refused.
    QString why;
    const auto data = Documents::readUserFile(filePath, Documents::kMaxFileSize, &why);
    if (!data) {
        qCWarning(lcReplay).noquote() << "replay file" << filePath << "refused:" << why << "(at most"
                                      << Documents::kMaxFileSize / (1024 * 1024) << "MiB are read); nothing is replayed";
        return;
    }
    m_samples = parse(*data, &m_skipped);
    if (m_skipped > 0)
        qCInfo(lcReplay) << m_skipped << "lines of" << filePath << "skipped";
}

ReplayAccelerometer::ReplayAccelerometer(QList<AccelerationSample> samples, bool loop, QObject *parent)
    : Accelerometer(parent)
    , m_samples(std::move(samples))
    , m_loop(loop)
    , m_timer(new Timer(this))
{
    connect(m_timer, &Timer::timeout, this, &ReplayAccelerometer::deliverDue);
}

ReplayAccelerometer::~ReplayAccelerometer() = default;

QList<AccelerationSample> ReplayAccelerometer::parse(const QByteArray &text, int *skipped)
{
    QList<AccelerationSample> samples;
    int refused = 0;
    std::string_view rest(text.constData(), std::size_t(text.size()));
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = trimmed(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (line.empty() || line.front() == '#')
            continue;
        double values[4];
        if (!readFields(line, values) || (!samples.isEmpty() && values[0] < samples.last().timestamp)) {
            ++refused;
            continue;
        }
        samples.append({values[0], values[1], values[2], values[3]});
    }
    if (skipped)
        *skipped = refused;
    return samples;
}

void ReplayAccelerometer::start()
{
    m_timer->stop();
    m_active = !m_samples.isEmpty();
    if (!m_active)
        return;
    m_next = 0;
    m_offset = replayClockSeconds() - m_samples.first().timestamp;
    deliverDue();
}

void ReplayAccelerometer::stop()
{
    m_active = false;
    m_timer->stop();
}

void ReplayAccelerometer::deliverDue()
{
    const double now = replayClockSeconds();
    while (m_active) {
        if (m_next == m_samples.size()) {
            if (!m_loop) {
                stop();
                return;
            }
            m_offset += passLength(m_samples);
            m_next = 0;
        }
        const AccelerationSample &sample = m_samples.at(m_next);
        const double due = sample.timestamp + m_offset;
        // Half a millisecond of slack: the timer fires on whole milliseconds.
        if (due > now + 0.0005) {
            // Read at the update interval, as the device's sensor is, or a batch at a time:
            // each reading delivers what has come due, each sample with its own time.
            if (!m_timer->isValid()) {
                const auto tick =
                    std::chrono::duration_cast<std::chrono::milliseconds>(std::max(updateInterval(), batchLatency()));
                m_timer->start(std::max(tick, std::chrono::milliseconds(1)), true);
            }
            return;
        }
        ++m_next;
        Q_EMIT sampled({due, sample.x, sample.y, sample.z});
    }
}

#include "moc_replayaccelerometer.cpp"
