#pragma once

#include <QString>
#include <QTest>

/// Names as long as the service sends them (27 characters), of Han characters and of Latin
/// letters, at the narrowest and the widest screen: the rows of a table with the columns
/// "width" (int) and "name" (QString).
inline void addLongNameRows()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("name");
    for (const int width : {320, 414}) {
        QTest::addRow("Han, %d", width) << width << QStringLiteral("欧阳娜娜丽丽莎莎静静芳芳伟伟强强磊磊军军洋洋勇勇艳艳杰");
        QTest::addRow("Latin, %d", width) << width << QStringLiteral("Bartholomew Fitzgerald-Ward");
    }
}
