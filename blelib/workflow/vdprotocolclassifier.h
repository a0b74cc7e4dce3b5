#pragma once

#include "blelib/records/vddeviceinfo.h"
#include "vddeviceusersetting.h"
#include "vdprotocolmessage.h"

#include <optional>

/// Builds the directive queue of one device conversation from the device's protocol
/// type and the working mode (0 pairing, 1 syncing), with the settings commands
/// inserted. Only "A2", "A3" and "A3_1" can be paired; those and "GENERIC_FAT",
/// "KITCHEN_SCALE" and "COMMAND_START" can be synced; anything else gets no queue.
class VDProtocolClassifier
{
public:
    VDProtocolClassifier() = delete;

    enum WorkingMode { Pairing = 0, Syncing = 1 };

    static std::optional<VDProtocolQueue> protocolProcesses(const VDDeviceInfoPtr &device, int workingMode,
                                                            const VDDeviceUserInfoSetting &settings);
    static std::optional<VDProtocolQueue> pairingProtocolProcesses(const VDDeviceInfoPtr &device,
                                                                   const VDDeviceUserInfoSetting &settings);
    static std::optional<VDProtocolQueue> uploadingProtocolProcesses(const VDDeviceInfoPtr &device,
                                                                     const VDDeviceUserInfoSetting &settings);

    static VDProtocolQueue pairingProtocolProcessesForA2(int deviceType, const VDDeviceUserInfoSetting &settings);
    static VDProtocolQueue pairingProtocolProcessesForA3(int deviceType, const VDDeviceUserInfoSetting &settings);
    static VDProtocolQueue uploadingProtocolProcessesForA2(int deviceType, const VDDeviceUserInfoSetting &settings);
    static VDProtocolQueue uploadingProtocolProcessesForA3(int deviceType, const VDDeviceUserInfoSetting &settings);
    static VDProtocolQueue uploadingProtocolProcessesForA3_1(int deviceType, const VDDeviceUserInfoSetting &settings);
    static VDProtocolQueue uploadingProtocolProcessesForGenericFat(int deviceType);
    static VDProtocolQueue uploadingProtocolProcessesForKitchenScale(int deviceType);
    static VDProtocolQueue uploadingProtocolProcessesForCommandStart(int deviceType);
    /// Built but reached by no protocol type.
    static VDProtocolQueue uploadingProtocolProcessesForA4(int deviceType);

    /// Appends the settings directives for @p deviceType.
    static void insertDeviceUserInfo(int deviceType, VDProtocolQueue &queue, const VDDeviceUserInfoSetting &settings);
    /// Appends the pedometer setting directives the record asks for.
    static void initPedometerUserInfoSetting(const VDPedometerUserInfo &userInfo, VDProtocolQueue &queue);
};
