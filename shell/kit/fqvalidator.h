#pragma once

#include <QString>

/// Two input checks of the in-house kit: an e-mail address and a phone number.
class FQValidator
{
public:
    /// YES when the whole text is an e-mail address whose domain ends in 2 to 6 letters.
    static bool isValidEmailAddress(const QString &text);
    /// YES when a phone number occurs anywhere in the text (it may hold other words too).
    static bool isValidMobileNumber(const QString &text);
};
