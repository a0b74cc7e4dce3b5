/*
 * Builds a simulated Bluetooth central with one band that is preloaded with a day of step packets,
 * and remembers the band made last so that later calls can reach it. The central owns the band;
 * the QPointer turns null when the band is destroyed, so band() and holdButton() never meet a
 * dangling pointer.
 */
#include "simulatedband.h"

#include "blelib/codec/vdformatconverter.h"
#include "platform/ble/simcentral.h"
#include "platform/ble/simpedometerband.h"
#include "platform/clock.h"
#include "platform/config.h"

#include <QPointer>

namespace SimulatedBand {

namespace {

QPointer<SimPedometerBand> &current()
{
    static QPointer<SimPedometerBand> made;
    return made;
}

/// 48 half-hourly running totals ending now; each day's total starts again at midnight.
QList<QByteArray> lastDay()
{
    Clock *clock = Clock::current();
    QDateTime now = clock->now().toTimeZone(clock->timeZone());
    // Rounds down to the half hour: at 14:47 the last packet is for 14:30 and the first, 47 steps
    // earlier, for 15:00 the day before.
    now.setTime(QTime(now.time().hour(), now.time().minute() < 30 ? 0 : 30));
    QList<QByteArray> packets;
    quint32 total = 0;
    QDate day;
    for (int i = 47; i >= 0; --i) {
        const QDateTime at = now.addSecs(-i * 1800);
        if (at.date() != day) {
            day = at.date();
            total = 0;
        }
        const int hour = at.time().hour();
        // At 8:00 and again at 8:30 this adds 180 + 37 * 3 = 291; from 22:00 to 6:30 the total
        // stands still.
        total += hour >= 7 && hour < 22 ? 180 + 37 * (hour % 5) : 0; // a waking day's walking
        packets << SimPedometerBand::pedometerPacket(total, quint32(VDFormatConverter::utcOfWallClock(at)));
    }
    return packets;
}

} // namespace

bool isConfigured()
{
    return Config::instance().value(QStringLiteral("ble/backend")) == QLatin1String("simulated");
}

ble::Central *makeCentral(QObject *parent)
{
    auto *central = new ble::SimCentral(parent);
    auto *band = new SimPedometerBand(QStringLiteral("401A0"), central);
    band->setPackets(lastDay());
    central->addPeripheral(band);
    current() = band;
    return central;
}

SimPedometerBand *band()
{
    return current();
}

void holdButton()
{
    if (SimPedometerBand *made = current())
        made->holdButton();
}

} // namespace SimulatedBand
