/*
 * Holds the region lists and the current choice, and answers the wheels' questions about rows and
 * titles from them. The lists must be loaded before anything can be chosen. The cities list ties
 * the steps together: choosing a province refills it, and city rows are then read against it, so a
 * city row has meaning only for the province chosen last.
 */
#include "regionchoice.h"

void RegionChoice::load(const AreaList &area)
{
    m_area = area;
    m_loaded = true;
}

// Sets names and cities but neither code; a caller that wants the first region to count as chosen
// fills in provinceCode and cityCode itself. Without provinces nothing changes.
void RegionChoice::startAtFirst()
{
    if (m_area.provinces.isEmpty())
        return;
    const QJsonObject &first = m_area.provinces.first();
    provinceName = AreaList::name(first);
    cities = m_area.citiesOf(AreaList::code(first));
    if (!cities.isEmpty())
        cityName = AreaList::name(cities.first());
}

// Names and codes keep the earlier choice; just the rows of the city wheel change.
void RegionChoice::resetCitiesToFirstProvince()
{
    cities = m_area.provinces.isEmpty() ? QList<QJsonObject>() : m_area.citiesOf(AreaList::code(m_area.provinces.first()));
}

int RegionChoice::rowCount(int component) const
{
    if (component == 0)
        return int(m_area.provinces.size());
    if (component == 1)
        return int(cities.size());
    return 0;
}

// A row outside the list yields the name of an empty object instead of an out-of-range access,
// since value() falls back to a default.
QString RegionChoice::title(int row, int component) const
{
    if (component == 0)
        return AreaList::name(m_area.provinces.value(row));
    if (component == 1)
        return AreaList::name(cities.value(row));
    return {};
}

void RegionChoice::chooseCity(int row)
{
    if (row < 0 || row >= cities.size())
        return;
    cityName = AreaList::name(cities.at(row));
    cityCode = AreaList::code(cities.at(row));
}

// The city list and province name are replaced before the test for cities, so on false with a
// valid row they already belong to the new province, while provinceCode, cityName and cityCode
// still hold the previous choice. A row out of range changes nothing.
bool RegionChoice::chooseProvince(int row)
{
    if (row < 0 || row >= m_area.provinces.size())
        return false;
    const QJsonObject &province = m_area.provinces.at(row);
    cities = m_area.citiesOf(AreaList::code(province));
    provinceName = AreaList::name(province);
    if (cities.isEmpty())
        return false;
    cityName = AreaList::name(cities.first());
    provinceCode = AreaList::code(province);
    cityCode = AreaList::code(cities.first());
    return true;
}
