// The camera faces are a binary interface: each operation keeps its position.
#include <gtest/gtest.h>

#include <string>

#include "camera_control/oru_camera_control.h"
#include "tests/legacy_sdk/headers/vtable_slot.h"

namespace {

// One position check: the member's name for the failure message, the position vtable_slot reports
// for its member pointer, and the position that position must have.
struct Slot_case {
    const char* name;
    std::ptrdiff_t slot;
    std::ptrdiff_t expected;
};

// Positions count as the operation tables list them; the virtual destructor
// takes two entries in this ABI, so operations after it sit one further on.
constexpr std::ptrdiff_t after_destructor(std::ptrdiff_t position) { return position + 1; }

// ORU_SLOT stringises the class and member into "Class::member". The overloaded form first casts
// the member pointer to one signature, because a bare &Class::member is ambiguous for an
// overloaded function.
#define ORU_SLOT(Class, member, position) \
    Slot_case { #Class "::" #member, vtable_slot(&Class::member), position }
#define ORU_OVERLOADED_SLOT(Class, member, signature, position) \
    Slot_case { #Class "::" #member, vtable_slot(static_cast<signature>(&Class::member)), position }

// OruCamera's operations are checked from 0 to 35; positions it does not list, such as 18, 19 and
// 26, are not checked. OruCameraInternal's positions continue past the destructor, so
// after_destructor(38) expects 39. IOruCameraCommon is measured from 0 as a table of its own.
TEST(CameraFaces, EveryOperationKeepsItsPosition)
{
    using T = OruCameraInternal;
    const Slot_case cases[] = {
        ORU_SLOT(OruCamera, Open, 0),
        ORU_SLOT(OruCamera, Close, 1),
        ORU_SLOT(OruCamera, IsOpen, 2),
        ORU_SLOT(OruCamera, GetCameraName, 3),
        ORU_SLOT(OruCamera, SetCameraName, 4),
        ORU_SLOT(OruCamera, GetDataTypeSize, 5),
        ORU_SLOT(OruCamera, GetParameter, 6),
        ORU_SLOT(OruCamera, GetParameterU32, 7),
        ORU_SLOT(OruCamera, SetParameterU32, 8),
        ORU_SLOT(OruCamera, SetParameter, 9),
        ORU_SLOT(OruCamera, ResetCamera, 10),
        ORU_SLOT(OruCamera, GetPendingImage, 11),
        ORU_SLOT(OruCamera, GetLastPendingImage, 12),
        ORU_SLOT(OruCamera, FreeAllPendingImages, 13),
        ORU_SLOT(OruCamera, FreeImage, 14),
        ORU_SLOT(OruCamera, StartEx, 15),
        ORU_SLOT(OruCamera, Start, 16),
        ORU_SLOT(OruCamera, Stop, 17),
        ORU_SLOT(OruCamera, AuxiliaryOperationA, 20),
        ORU_SLOT(OruCamera, AuxiliaryOperationB, 21),
        ORU_SLOT(OruCamera, RewriteExposureTime, 22),
        ORU_SLOT(OruCamera, GetLastErrorName, 23),
        ORU_SLOT(OruCamera, GetLastError, 24),
        ORU_SLOT(OruCamera, ClearLastError, 25),
        ORU_SLOT(OruCamera, SetTextCommand, 27),
        ORU_SLOT(OruCamera, SetTextCommandCallback, 28),
        ORU_SLOT(OruCamera, SetCameraControlCallback, 29),
        ORU_SLOT(OruCamera, SetCameraControlCallbackEx, 30),
        ORU_SLOT(OruCamera, SetImageNotificationCallback, 31),
        ORU_SLOT(OruCamera, SetImageCallback, 32),
        ORU_SLOT(OruCamera, StartTriggerAcquisition, 33),
        ORU_SLOT(OruCamera, StopTriggerAcquisition, 34),
        ORU_SLOT(OruCamera, SoftwareTrigger, 35),
        ORU_OVERLOADED_SLOT(T, ConcatenateColorTransform, bool (T::*)(std::uint32_t, std::uint32_t), after_destructor(38)),
        ORU_OVERLOADED_SLOT(T, ConcatenateColorTransform, bool (T::*)(const double*), after_destructor(39)),
        ORU_SLOT(T, SetInputLinearizationLut, after_destructor(40)),
        ORU_SLOT(T, SetOutputNonLinearizationLut, after_destructor(41)),
        ORU_SLOT(T, ClearColorTransform, after_destructor(42)),
        ORU_SLOT(T, CommitColorPipeline, after_destructor(43)),
        ORU_SLOT(T, GetPendingColorImage, after_destructor(44)),
        ORU_SLOT(T, GetLastPendingColorImage, after_destructor(45)),
        ORU_SLOT(T, FreeColorImage, after_destructor(46)),
        ORU_SLOT(T, EnableTapBalance, after_destructor(47)),
        ORU_SLOT(T, SelectTable, after_destructor(48)),
        ORU_SLOT(T, GetTableConfig, after_destructor(49)),
        ORU_OVERLOADED_SLOT(T, GetTableData, bool (T::*)(std::uint32_t, float*, float*, float*, float*, float*),
                            after_destructor(50)),
        ORU_OVERLOADED_SLOT(T, GetTableData, bool (T::*)(std::uint32_t, float*, float*, float*), after_destructor(51)),
        ORU_SLOT(T, SetTableConfig, after_destructor(52)),
        ORU_OVERLOADED_SLOT(T, SetTableData, bool (T::*)(std::uint32_t, float, float, float, float, float),
                            after_destructor(53)),
        ORU_OVERLOADED_SLOT(T, SetTableData, bool (T::*)(std::uint32_t, float, float, float), after_destructor(54)),
        ORU_SLOT(T, WriteCurrentPageToFlash, after_destructor(55)),
        ORU_SLOT(T, LoadDataFromMasterFile, after_destructor(56)),
        ORU_SLOT(T, WriteDataToCamera, after_destructor(57)),
        ORU_SLOT(T, GetAuxiliaryValueA, after_destructor(59)),
        ORU_SLOT(T, GetAuxiliaryValueD, after_destructor(62)),
        ORU_SLOT(T, GetCameraInterfaceType, after_destructor(63)),
        ORU_SLOT(T, SendData, after_destructor(64)),
        ORU_SLOT(T, RecvData, after_destructor(65)),
        ORU_SLOT(T, GetImageAvgFrameCount, after_destructor(66)),
        ORU_SLOT(T, SetImageAvgFrameCount, after_destructor(67)),
        ORU_SLOT(T, IsColorCamera, after_destructor(68)),
        ORU_SLOT(T, SetScratchPadCallback, after_destructor(69)),
        ORU_SLOT(T, ScratchPadPostProcessImage, after_destructor(70)),
        ORU_OVERLOADED_SLOT(T, ScratchPadConcatenateColorTransform, bool (T::*)(std::uint32_t, std::uint32_t),
                            after_destructor(71)),
        ORU_OVERLOADED_SLOT(T, ScratchPadConcatenateColorTransform, bool (T::*)(const double*), after_destructor(72)),
        ORU_SLOT(T, ScratchPadSetInputLinearizationLut, after_destructor(73)),
        ORU_SLOT(T, ScratchPadSetOutputNonLinearizationLut, after_destructor(74)),
        ORU_SLOT(T, ScratchPadClearColorTransform, after_destructor(75)),
        ORU_SLOT(T, ScratchPadCommitColorPipeline, after_destructor(76)),
        ORU_SLOT(T, GetCameraInterface, after_destructor(77)),
        ORU_SLOT(IOruCameraCommon, ConnectCommon, 0),
        ORU_SLOT(IOruCameraCommon, StopCameraCommon, 1),
        ORU_SLOT(IOruCameraCommon, StartCommon, 2),
        ORU_SLOT(IOruCameraCommon, StartTriggerCommon, 3),
        ORU_SLOT(IOruCameraCommon, SendTextCommandCommon, 4),
        ORU_SLOT(IOruCameraCommon, GetCameraParameter, 5),
        ORU_SLOT(IOruCameraCommon, GetCameraState, 6),
        ORU_SLOT(IOruCameraCommon, ApplyGainToTapBalance, 7),
        ORU_SLOT(IOruCameraCommon, GetFreePoolImage, 8),
        ORU_SLOT(IOruCameraCommon, GetPendingPoolImage, 9),
        ORU_SLOT(IOruCameraCommon, SetPendingPoolImage, 10),
        ORU_SLOT(IOruCameraCommon, ReleasePoolImage, 11),
        ORU_SLOT(IOruCameraCommon, GetImageFormat, 12),
        ORU_SLOT(IOruCameraCommon, FreeAllImages, 13),
    };
    // EXPECT rather than ASSERT, so one run reports every operation that moved, each labelled with
    // its name.
    for (const Slot_case& c : cases) EXPECT_EQ(c.slot, c.expected) << c.name;
}

// Where the control does not override, the base classes answer with their own
// default bodies (those of OruCamera and OruCameraInternal in oru_sdk.h).
class Default_camera final : public OruCameraInternal {
public:
    // These seven colour operations are the only overrides, each returning true; every other call
    // in the test below reaches a base-class body.
    bool ConcatenateColorTransform(std::uint32_t, std::uint32_t) override { return true; }
    bool ConcatenateColorTransform(const double*) override { return true; }
    bool SetInputLinearizationLut(const std::uint32_t*, std::uint32_t, std::int32_t) override { return true; }
    bool SetOutputNonLinearizationLut(const std::uint32_t*, std::uint32_t, std::int32_t) override { return true; }
    bool ClearColorTransform() override { return true; }
    bool CommitColorPipeline() override { return true; }
    bool FreeColorImage(OruColorImage*) override { return true; }
};

// Calls go through OruCamera and OruCameraInternal references, so each result shown is the default
// body reached through the operation table.
TEST(CameraFaces, TheBaseClassesAnswerTheirDefaults)
{
    Default_camera camera;
    OruCamera& face = camera;
    std::uint32_t out = 0;
    // IsOpen answers true when given somewhere to write and false for nullptr.
    EXPECT_TRUE(face.IsOpen(&out));
    EXPECT_FALSE(face.IsOpen(nullptr));
    EXPECT_EQ(face.GetCameraName(), nullptr);
    EXPECT_EQ(face.GetDataTypeSize(3), 0u);
    EXPECT_FALSE(face.FreeImage(nullptr));
    EXPECT_TRUE(face.Start());
    EXPECT_EQ(face.GetLastError(), 0u);
    // StartTriggerAcquisition returns an integer, and its default is 1, not a bool.
    EXPECT_EQ(face.StartTriggerAcquisition(), 1);
    OruCameraInternal& internal = camera;
    EXPECT_EQ(internal.GetPendingColorImage(1), nullptr);
    EXPECT_TRUE(internal.EnableTapBalance(0, true));
    EXPECT_EQ(internal.GetAuxiliaryValueB(), 0.0f);
    EXPECT_FALSE(internal.IsColorCamera());
    EXPECT_FALSE(internal.ScratchPadCommitColorPipeline());
    EXPECT_EQ(internal.GetCameraInterface(), nullptr);
}

// Each code maps to its name. Both 18 and 0xFFFFFFFF map to ORU_ERROR_CAMERA_INTERFACE, and the
// order of the entries in the table is irrelevant.
TEST(LastError, NamesCoverEveryCode)
{
    const struct {
        std::uint32_t code;
        const char* name;
    } cases[] = {
        {0, "ORU_NO_ERROR"},
        {1, "ORU_ERROR_UNSUPPORTED"},
        {3, "ORU_ERROR_INVALID_ROI"},
        {9, "ORU_ERROR_CAMERA_COMM_FAILURE"},
        {13, "ORU_ERROR_INVALID_NUMBER_OF_IMAGE_BUFFERS"},
        {16, "ORU_ERROR_INVALID_BINNING_SELECTION"},
        {17, "ORU_ERROR_UNKNOWN"},
        {19, "ORU_ERROR_COLOR_PIPELINE_DEACTIVATED"},
        {18, "ORU_ERROR_CAMERA_INTERFACE"},
        {0xFFFFFFFFu, "ORU_ERROR_CAMERA_INTERFACE"},
    };
    // oru_error_name's text is compared as a string, and a failure reports the code that gave it.
    for (const auto& c : cases) EXPECT_STREQ(oru::oru_error_name(c.code), c.name) << c.code;
}

}  // namespace
