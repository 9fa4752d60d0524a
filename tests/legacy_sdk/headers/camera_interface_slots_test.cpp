// The camera-interface libraries are built apart from oru_sdk: both sides must
// agree on every table position, reserved ones included.
#include "include/oru_camera_interface.h"
#include "tests/legacy_sdk/headers/vtable_slot.h"

#include <gtest/gtest.h>

namespace {

// expected is the slot the separately built libraries rely on; actual is this build's slot, or -1
// when vtable_slot finds the member not virtual.
struct Slot {
    const char* name;
    std::ptrdiff_t expected;
    std::ptrdiff_t actual;
};

// EXPECT rather than ASSERT, so every misplaced operation is reported by name in one run.
void expect_slots(std::initializer_list<Slot> slots)
{
    for (const Slot& slot : slots)
        EXPECT_EQ(slot.actual, slot.expected) << slot.name;
}

// 36 slots, 0 to 35, eight of them reserved (1, 2, 5, 8, 16, 20, 21, 28); moving, adding or making
// non-virtual any member before an operation shifts or breaks its slot, and the list catches it.
TEST(CameraInterfaceTable, OperationsSitAtTheirSlotsAroundTheReservedOnes)
{
    using I = ICameraInterface;
    expect_slots({
        {"SetCameraCommon", 0, vtable_slot(&I::SetCameraCommon)},
        {"Reserved1", 1, vtable_slot(&I::Reserved1)},
        {"Reserved2", 2, vtable_slot(&I::Reserved2)},
        {"Connect", 3, vtable_slot(&I::Connect)},
        {"Disconnect", 4, vtable_slot(&I::Disconnect)},
        {"Reserved5", 5, vtable_slot(&I::Reserved5)},
        {"SendData", 6, vtable_slot(&I::SendData)},
        {"RecvData", 7, vtable_slot(&I::RecvData)},
        {"Reserved8", 8, vtable_slot(&I::Reserved8)},
        {"Start", 9, vtable_slot(&I::Start)},
        {"Stop", 10, vtable_slot(&I::Stop)},
        {"GetInterfaceType", 11, vtable_slot(&I::GetInterfaceType)},
        {"PrepareAcquisition", 12, vtable_slot(&I::PrepareAcquisition)},
        {"SetImageBuffers", 13, vtable_slot(&I::SetImageBuffers)},
        {"SetImageGeometry", 14, vtable_slot(&I::SetImageGeometry)},
        {"SetFrameCount", 15, vtable_slot(&I::SetFrameCount)},
        {"Reserved16", 16, vtable_slot(&I::Reserved16)},
        {"SetImageCallback", 17, vtable_slot(&I::SetImageCallback)},
        {"SetEventCallback", 18, vtable_slot(&I::SetEventCallback)},
        {"EnableEvents", 19, vtable_slot(&I::EnableEvents)},
        {"Reserved20", 20, vtable_slot(&I::Reserved20)},
        {"Reserved21", 21, vtable_slot(&I::Reserved21)},
        {"AuxiliaryOperationA", 22, vtable_slot(&I::AuxiliaryOperationA)},
        {"GetDroppedFrames", 23, vtable_slot(&I::GetDroppedFrames)},
        {"GetAuxiliaryValueA", 24, vtable_slot(&I::GetAuxiliaryValueA)},
        {"GetAuxiliaryValueB", 25, vtable_slot(&I::GetAuxiliaryValueB)},
        {"GetAuxiliaryValueC", 26, vtable_slot(&I::GetAuxiliaryValueC)},
        {"GetAuxiliaryValueD", 27, vtable_slot(&I::GetAuxiliaryValueD)},
        {"Reserved28", 28, vtable_slot(&I::Reserved28)},
        {"StartTriggerAcquisition", 29, vtable_slot(&I::StartTriggerAcquisition)},
        {"StopTriggerAcquisition", 30, vtable_slot(&I::StopTriggerAcquisition)},
        {"AuxiliaryOperationB", 31, vtable_slot(&I::AuxiliaryOperationB)},
        {"GetUsbLedEnable", 32, vtable_slot(&I::GetUsbLedEnable)},
        {"SetUsbLedEnable", 33, vtable_slot(&I::SetUsbLedEnable)},
        {"SetCameraControl", 34, vtable_slot(&I::SetCameraControl)},
        {"GetCameraControl", 35, vtable_slot(&I::GetCameraControl)},
    });
}

// IOruCameraCommon's 14 operations must sit at slots 0 to 13 in exactly this order.
TEST(CameraCommonTable, OperationsSitAtTheSlotsTheLibrariesCall)
{
    using C = IOruCameraCommon;
    expect_slots({
        {"ConnectCommon", 0, vtable_slot(&C::ConnectCommon)},
        {"StopCameraCommon", 1, vtable_slot(&C::StopCameraCommon)},
        {"StartCommon", 2, vtable_slot(&C::StartCommon)},
        {"StartTriggerCommon", 3, vtable_slot(&C::StartTriggerCommon)},
        {"SendTextCommandCommon", 4, vtable_slot(&C::SendTextCommandCommon)},
        {"GetCameraParameter", 5, vtable_slot(&C::GetCameraParameter)},
        {"GetCameraState", 6, vtable_slot(&C::GetCameraState)},
        {"ApplyGainToTapBalance", 7, vtable_slot(&C::ApplyGainToTapBalance)},
        {"GetFreePoolImage", 8, vtable_slot(&C::GetFreePoolImage)},
        {"GetPendingPoolImage", 9, vtable_slot(&C::GetPendingPoolImage)},
        {"SetPendingPoolImage", 10, vtable_slot(&C::SetPendingPoolImage)},
        {"ReleasePoolImage", 11, vtable_slot(&C::ReleasePoolImage)},
        {"GetImageFormat", 12, vtable_slot(&C::GetImageFormat)},
        {"FreeAllImages", 13, vtable_slot(&C::FreeAllImages)},
    });
}

// Checks the defaults a default-constructed record carries; the strings are only checked for an
// empty first character, not for a zeroed array.
TEST(CameraStateRecord, StartsClearedWithItsDefaults)
{
    OruCameraState state;
    EXPECT_EQ(state.taps, 1u);
    EXPECT_EQ(state.x_bin, 1u);
    EXPECT_EQ(state.y_bin, 1u);
    EXPECT_EQ(state.tap_balance_enabled, 1u);
    EXPECT_EQ(state.image_buffer_count, 8u);
    EXPECT_EQ(state.camera_name[0], '\0');
    EXPECT_EQ(state.color_filter_type[0], '\0');
    EXPECT_EQ(state.fpga_version, 0u);
}

}  // namespace
