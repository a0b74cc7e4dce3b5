#pragma once

#include <QDate>

/// A person's age in whole calendar years, as of today on the device's clock.
class AgeCaculator
{
public:
    static int ageFromBirthDate(const QDate &birthDate);
    /// The same as of @p today.
    static int ageFromBirthDate(const QDate &birthDate, const QDate &today);
};
