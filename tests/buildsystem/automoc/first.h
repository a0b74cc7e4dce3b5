/*
 * Declares a bare QObject class whose Q_OBJECT macro requires moc.
 */
#pragma once
#include <QObject>
class First : public QObject
{
    Q_OBJECT
public:
    First();
};
