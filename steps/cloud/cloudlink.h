#pragma once

#include <QString>

/// What the three cloud-band links share: the grant, the unbinding and the login restore.
namespace CloudLink {

/// One link's constants.
struct Kind {
    int productType;   ///< of its bound-device record
    int deviceType;    ///< the member's step source after a grant
    QString device;    ///< "device" of the grant, "code" of the unbinding, the record's name
    QString grantType; ///< "grant_type" of the grant
};

/// Sets the signed-in member's step source and stores the member record again.
void setMemberDeviceType(int deviceType);

/// The network notice that ends a grant lost in transport.
QString networkNotice();

/// Posts "xiaomiShowLoadingView" and sends "grant" with @p credential as "code"; the record
/// of a success keeps @p recordUuid. Nothing happens without a signed-in member.
void grant(const Kind &kind, const QString &credential, const QString &recordUuid);
/// Sends "unbind_device" for the link's account.
void unbind(const Kind &kind);
/// Rewrites the record of a member bound before this login; posts "pedometerDeviceBandingSuccess".
void restore(const Kind &kind);

} // namespace CloudLink
