#pragma once

#include "replaceableinstance.h"

/// The phone's motion coprocessor. Linux has none: the default reports step counting
/// unavailable; tests (and a simulated backend) say otherwise.
class Pedometer : public ReplaceableInstance<Pedometer>
{
public:
    virtual ~Pedometer() = default;
    virtual bool isStepCountingAvailable() const { return m_available; }
    void setStepCountingAvailable(bool available) { m_available = available; }

private:
    bool m_available = false;
};
