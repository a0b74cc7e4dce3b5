#pragma once

/// The local half of a logout the service has accepted.
namespace AccountSignOut {

/// Empties the member's four history caches; when any write fails nothing else
/// happens and the answer is false (the member stays signed in). Otherwise, in
/// this order: the steps the service may not hold are kept for the member's next
/// sign-in (UtilDevice::keepUnsentSteps()), the member record goes, "getTodayDate", "dailyDateOncePerDay" and the
/// stored push token leave the settings, the bound-device record and the step
/// period store file are deleted, today's phone steps become 0, and the refresh
/// timer and then the counter-switch timer are paused.
bool signOutLocally();

/// The caches alone (the first step of signOutLocally()).
bool clearCaches();
/// Everything after the caches.
void forgetMember();

} // namespace AccountSignOut
