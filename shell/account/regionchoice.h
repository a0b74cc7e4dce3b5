#pragma once

#include "shell/kit/arealist.h"

/// The province and city choice behind the two-wheel region picker of the
/// organisation application and the profile editor: wheel 0 lists the provinces,
/// wheel 1 the cities of the chosen province.
class RegionChoice
{
public:
    /// Takes the lists (read once per screen).
    void load(const AreaList &area);
    bool isLoaded() const { return m_loaded; }
    const AreaList &area() const { return m_area; }

    /// Province name, cities and city name of the first province and its first city.
    void startAtFirst();
    /// The city wheel lists the first province's cities again.
    void resetCitiesToFirstProvince();

    int rowCount(int component) const;
    QString title(int row, int component) const;

    /// A city of the city wheel: its name and code.
    void chooseCity(int row);
    /// A province: its cities and name; false when it has no city (name and code of
    /// the city stay as they were), else the first city is chosen.
    bool chooseProvince(int row);

    /// Province name, one blank, city name.
    QString text() const { return provinceName + QLatin1Char(' ') + cityName; }

    QList<QJsonObject> cities;
    QString provinceName;
    QString cityName;
    qint64 provinceCode = 0;
    qint64 cityCode = 0;

private:
    AreaList m_area;
    bool m_loaded = false;
};
