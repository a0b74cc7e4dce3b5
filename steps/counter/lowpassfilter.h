#pragma once

/// The smoothed acceleration of the last sample, in g.
class AccelerometerFilter
{
public:
    double x() const { return m_x; }
    double y() const { return m_y; }
    double z() const { return m_z; }

protected:
    double m_x = 0;
    double m_y = 0;
    double m_z = 0;
};

/// A first-order low-pass filter: each axis moves by α towards the new reading.
class LowpassFilter final : public AccelerometerFilter
{
public:
    /// α = dt / (dt + RC) with dt = 1 / rate and RC = 1 / cut-off (both in Hz).
    LowpassFilter(double sampleRate, double cutoffFrequency);

    void addXYZ(double x, double y, double z)
    {
        m_x = m_filterConstant * x + (1 - m_filterConstant) * m_x;
        m_y = m_filterConstant * y + (1 - m_filterConstant) * m_y;
        m_z = m_filterConstant * z + (1 - m_filterConstant) * m_z;
    }
    double filterConstant() const { return m_filterConstant; }

private:
    double m_filterConstant;
};
