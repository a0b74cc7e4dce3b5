#pragma once

class QObject;
class SimPedometerBand;

namespace ble {
class Central;
}

/// The dev setting "[ble] backend=simulated": the BLE library runs on a simulated central
/// with one simulated pedometer band in reach. The band advertises pairing mode until it is
/// paired and then holds the half-hourly running totals of the last day for its first sync.
namespace SimulatedBand {

/// True when the configuration asks for the simulated backend.
bool isConfigured();
/// A simulated central owned by @p parent, with its band (owned by the central).
ble::Central *makeCentral(QObject *parent);
/// The band of the central made last (nothing before makeCentral()).
SimPedometerBand *band();
/// The member holds the band's button: it advertises pairing mode for a while, also when it
/// was paired before (nothing without a simulated band).
void holdButton();

} // namespace SimulatedBand
