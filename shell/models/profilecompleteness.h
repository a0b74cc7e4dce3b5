#pragma once

class UserInfo;

/// The share of @p member's profile that is filled in, 0 to 100 (0 without a signed-in member):
/// the Me tab's summary and the community tab's banner read it by this one rule.
int getUserInfoPercent(const UserInfo *member);
/// The same for the signed-in member, read at the moment of the call.
int getUserInfoPercent();
