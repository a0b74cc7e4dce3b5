/*
 * Declares a second Q_OBJECT class, one directory deeper, requiring moc.
 */
#pragma once
#include <QObject>
class Second : public QObject
{
    Q_OBJECT
public:
    Second();
};
