#include "reachability.h"

#include <QNetworkInformation>

Reachability::~Reachability() = default;

bool Reachability::isReachable() const
{
    // Loading is done once; a machine without a backend has no instance and is taken as online.
    static const bool loaded = QNetworkInformation::loadDefaultBackend();
    const QNetworkInformation *information = loaded ? QNetworkInformation::instance() : nullptr;
    return !information || information->reachability() != QNetworkInformation::Reachability::Disconnected;
}
