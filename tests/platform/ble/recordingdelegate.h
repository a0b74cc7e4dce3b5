/*
 * Turns the callbacks of a central into short text lines, so a test can check what happened and in
 * which order with one list comparison. Handles, states and advertisements are also kept as
 * objects, for checks that the text alone can't carry. Nothing is removed here: a test clears the
 * lists itself between steps.
 */
#pragma once

#include "platform/ble/central.h"

#include <QStringList>

/// Records every central event as a line of text, in order.
class RecordingDelegate : public ble::CentralDelegate
{
public:
    QStringList events;
    QList<ble::ManagerState> states;
    QList<ble::PeripheralPtr> discovered;
    QList<ble::Advertisement> advertisements;

    void centralDidUpdateState(ble::ManagerState state) override
    {
        // The line holds the enum's number, so ManagerState::Unsupported is recorded as "state 2".
        states.append(state);
        events << QStringLiteral("state %1").arg(int(state));
    }
    void centralDidDiscover(const ble::PeripheralPtr &p, const ble::Advertisement &ad, int) override
    {
        discovered.append(p);
        advertisements.append(ad);
        // An advertisement without a name leaves "discover " with its trailing space.
        events << QStringLiteral("discover ") + ad.localName;
    }
    void centralDidConnect(const ble::PeripheralPtr &) override { events << QStringLiteral("connect"); }
    void centralDidFailToConnect(const ble::PeripheralPtr &, const QString &) override
    {
        events << QStringLiteral("fail");
    }
    void centralDidDisconnect(const ble::PeripheralPtr &, const QString &) override
    {
        events << QStringLiteral("disconnect");
    }
    void peripheralDidDiscoverServices(const ble::PeripheralPtr &, const QString &error) override
    {
        events << QStringLiteral("services") + (error.isEmpty() ? QString() : QStringLiteral(" error"));
    }
    void peripheralDidDiscoverCharacteristics(const ble::PeripheralPtr &, const ble::ServicePtr &s,
                                              const QString &) override
    {
        // Only the count is recorded and the error is dropped; the service must not be null.
        events << QStringLiteral("characteristics %1").arg(s->characteristics().size());
    }
    void peripheralDidUpdateValue(const ble::PeripheralPtr &, const ble::CharacteristicPtr &c,
                                  const QString &error) override
    {
        // An error's text takes the place of the bytes: 32 01 gives "value 3201", an empty value
        // "value ".
        events << QStringLiteral("value ") + (error.isEmpty() ? QString::fromLatin1(c->value().toHex()) : error);
    }
    void peripheralDidWriteValue(const ble::PeripheralPtr &, const ble::CharacteristicPtr &, const QString &error) override
    {
        events << QStringLiteral("written") + (error.isEmpty() ? QString() : QStringLiteral(" error"));
    }
    void peripheralDidUpdateNotificationState(const ble::PeripheralPtr &, const ble::CharacteristicPtr &c,
                                              const QString &error) override
    {
        // The flag prints as 1 or 0, so a refused subscription reads "notifying 0 error".
        events << QStringLiteral("notifying %1%2").arg(c->isNotifying()).arg(error.isEmpty() ? "" : " error");
    }
};
