#include "replayaccelerometer.h"

#include "platform/backgroundwork.h"
#include "platform/clock.h"
#include "platform/documents.h"
#include "platform/logtext.h"
#include "platform/timer.h"
#include "platform/ui/toast.h"

#include <QLoggingCategory>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

namespace {
// Samples are paced on the steady clock: a wall clock set back stalls no replay.
double replayClockSeconds()
{
    return double(Clock::current()->monotonicMSecs()) / 1000.0;
}

Q_LOGGING_CATEGORY(lcReplay, "korvane.accelerometer.replay")

constexpr std::chrono::seconds kRefusalNoticeDuration{3};

/// The time one pass takes before the next begins: the recording plus one mean sample gap
/// (a recording's times rise, so that is never nothing); a single sample is read once a second.
double passLength(const QList<AccelerationSample> &samples)
{
    if (samples.size() < 2)
        return 1.0;
    const double span = samples.last().timestamp - samples.first().timestamp;
    return span + span / double(samples.size() - 1);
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

struct ReplayAccelerometer::Recording
{
    QList<AccelerationSample> samples;
    int skipped = 0;
    QString refusal; // why nothing is played; empty when something is
};

QString ReplayAccelerometer::refusalNotice()
{
    return QStringLiteral("计步回放文件无法使用，手机不会计步");
}

ReplayAccelerometer::Recording ReplayAccelerometer::read(const QString &filePath)
{
    Recording recording;
    // The member's own file: read where it is, never moved or written, however it is refused.
    const auto data = Documents::readUserFile(filePath, Documents::kMaxFileSize, &recording.refusal);
    if (!data) {
        recording.refusal = QStringLiteral("%1 (at most %2 MiB are read)")
                                .arg(recording.refusal)
                                .arg(Documents::kMaxFileSize / (1024 * 1024));
        return recording;
    }
    recording.samples = parse(*data, &recording.skipped);
    if (recording.samples.isEmpty())
        recording.refusal = QStringLiteral("no sample in it");
    return recording;
}

ReplayAccelerometer::ReplayAccelerometer(const QString &filePath, bool loop, QObject *parent)
    : ReplayAccelerometer(QList<AccelerationSample>(), loop, parent)
{
    // A recording may hold tens of megabytes: the UI thread neither reads nor parses it.
    m_loading = true;
    BackgroundWork::run(this, kReadLabel, [filePath] { return read(filePath); },
                        [this, filePath](Recording recording) {
                            m_loading = false;
                            m_samples = std::move(recording.samples);
                            m_skipped = recording.skipped;
                            m_refused = !recording.refusal.isEmpty();
                            if (m_refused)
                                qCWarning(lcReplay).noquote() << "replay file" << LogText::escaped(filePath) << "refused:" << recording.refusal
                                                              << "; nothing is replayed";
                            else if (m_skipped > 0)
                                qCInfo(lcReplay).noquote() << m_skipped << "lines of" << LogText::escaped(filePath) << "skipped";
                            const bool startAsked = std::exchange(m_startAsked, false);
                            Q_EMIT loaded();
                            if (startAsked)
                                start();
                        });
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
        if (!readFields(line, values)) {
            ++refused;
            continue;
        }
        // Times written in decimals (0.1 ms steps, or any step at a time of day) come back a
        // rounding short of their gap: within a tenth of the least gap they rise by it.
        if (!samples.isEmpty() && !(values[0] - samples.last().timestamp >= kMinimumGap - kMinimumGap / 10)) {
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
    ++m_runs;
    m_timer->stop();
    m_active = false;
    // Begun once the file has been read.
    m_startAsked = m_loading;
    if (m_loading)
        return;
    if (m_refused)
        tellRefusal();
    m_active = !m_samples.isEmpty();
    if (!m_active)
        return;
    m_next = 0;
    m_offset = replayClockSeconds() - m_samples.first().timestamp;
    deliverDue();
}

void ReplayAccelerometer::stop()
{
    ++m_runs;
    m_active = false;
    m_startAsked = false;
    m_timer->stop();
}

void ReplayAccelerometer::tellRefusal()
{
    // A missing sensor and a refused file look alike to the member: counting is asked for and
    // nothing counts. Told once, as soon as there is a window to tell it on.
    if (!m_refusalTold)
        m_refusalTold = Toast::showText(refusalNotice(), kRefusalNoticeDuration) != nullptr;
}

void ReplayAccelerometer::armTimer()
{
    // Read at the update interval, as the device's sensor is, or a batch at a time.
    if (m_timer->isValid())
        return;
    const auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(std::max(updateInterval(), batchLatency()));
    m_timer->start(std::max(tick, std::chrono::milliseconds(1)), true);
}

void ReplayAccelerometer::deliverDue()
{
    if (!m_active)
        return;
    const double now = replayClockSeconds();
    // Each reading delivers what has come due, each sample with its own time, in one batch,
    // and never more than one pass: a replay that fell behind catches up a pass a reading,
    // with the UI thread free in between.
    AccelerationSamples batch = std::exchange(m_spare, {});
    bool ended = false;
    for (;;) {
        if (m_next == m_samples.size() && !m_loop) {
            ended = true;
            break;
        }
        if (batch.size() == m_samples.size())
            break;
        if (m_next == m_samples.size()) {
            m_offset += passLength(m_samples);
            m_next = 0;
        }
        const AccelerationSample &sample = m_samples.at(m_next);
        const double due = sample.timestamp + m_offset;
        // Half a millisecond of slack: the timer fires on whole milliseconds.
        if (due > now + 0.0005)
            break;
        ++m_next;
        batch.append({due, sample.x, sample.y, sample.z});
    }
    // The receiver may stop or restart the replay as it takes the batch: that start or stop
    // has then set the timer as it should be.
    const quint64 run = m_runs;
    if (!batch.isEmpty())
        Q_EMIT sampled(batch);
    batch.clear();
    m_spare = std::move(batch);
    if (run != m_runs)
        return;
    if (ended)
        stop();
    else
        armTimer();
}

#include "moc_replayaccelerometer.cpp"
