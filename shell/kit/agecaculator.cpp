/*
 * Takes the difference of the years and subtracts one while this year's birthday is still ahead.
 */
#include "agecaculator.h"

#include "platform/clock.h"

int AgeCaculator::ageFromBirthDate(const QDate &birthDate)
{
    return ageFromBirthDate(birthDate, Clock::current()->now().date());
}

int AgeCaculator::ageFromBirthDate(const QDate &birthDate, const QDate &today)
{
    if (!birthDate.isValid() || !today.isValid())
        return 0;
    int years = today.year() - birthDate.year();
    // Someone born on 29 February turns a year older on 1 March in common years.
    if (today.month() < birthDate.month()
        || (today.month() == birthDate.month() && today.day() < birthDate.day()))
        --years;
    return years;
}
