#pragma once

#include <QString>

/// The marketing name of a hardware model string; an unlisted model comes back unchanged.
QString marketingName(const QString &hardwareModel);
