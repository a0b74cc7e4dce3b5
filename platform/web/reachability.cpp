/*
 * Asks WebAccess afresh on each call and keeps no answer.
 */
#include "reachability.h"

#include "webaccess.h"

Reachability::~Reachability() = default;

bool Reachability::isReachable() const
{
    return WebAccess::systemSaysReachable();
}
