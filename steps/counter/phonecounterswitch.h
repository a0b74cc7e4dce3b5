#pragma once

/// The phone step-counter switch ("mobileStepCounterOff"), which the phone counter obeys.
/// Its rule: off while a device is bound and on when none is, so that a member is never left
/// with neither a band nor the phone counting.
namespace PhoneCounterSwitch {

bool isOff();
/// Writes the switch and posts "MobileStepCounterStartStop", on which the counter follows it.
void setOff(bool off);
/// Sets the switch by the bound-device record (off with a device, on without): for the moments
/// the bound device changes away from the Me tab's switch, the sign-out, the forced re-login and
/// the sign-in. Posts only when the switch changed, so a start held for a member who left is
/// not asked for again.
void followBoundDevice();

} // namespace PhoneCounterSwitch
