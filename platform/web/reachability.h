#pragma once

#include "platform/replaceableinstance.h"

/// Whether the internet can be reached now.
///
/// The default asks the system through the network stack and counts every state but
/// "disconnected" as reachable (an unknown state too: the request then tells). Its only backend on these
/// machines always says online, so tests install a FakeReachability.
class Reachability : public ReplaceableInstance<Reachability>
{
public:
    virtual ~Reachability();

    virtual bool isReachable() const;
};

/// A reachability the test sets.
class FakeReachability final : public Reachability
{
public:
    bool isReachable() const override { return m_reachable; }
    void setReachable(bool reachable) { m_reachable = reachable; }

private:
    bool m_reachable = true;
};
