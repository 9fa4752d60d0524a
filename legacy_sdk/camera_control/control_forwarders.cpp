// Camera faces that pass straight on to the tap balance and the colour pipelines.
#include "camera_control/oru_camera_control.h"
#include "legacy_sdk/colour/concatenate_operation.h"
#include "logging/oru_log.h"

namespace oru {

// The operation path is shared: this passes the live camera pipeline to
// ConcatenateColorTransformImpl, and the scratch-pad overload below passes m_ScratchPadPipeline to
// the same function.
bool OruCameraControl::ConcatenateColorTransform(std::uint32_t operation, std::uint32_t output_bit_depth)
{
    // Every forwarder holds a Frame for its whole length. A destroy that starts meanwhile is left
    // to finish as the last such call returns, so the members used below stay alive until then.
    const Frame frame(*this);
    return ConcatenateColorTransformImpl(m_CameraPipeline, operation, output_bit_depth);
}

bool OruCameraControl::ConcatenateColorTransform(const double* matrix)
{
    const Frame frame(*this);
    // The matrix is nine doubles, 3x3 in row order, so entries 0, 4 and 8 are its diagonal. A null
    // matrix skips only the log; it is still passed to the pipeline below.
    if (matrix != nullptr)
        ORU_LOG(m_Logger, log_information, "Color transform coefficients (diagonal): %f, %f, %f", matrix[0], matrix[4],
                matrix[8]);
    // Returns true whatever the pipeline makes of the matrix, a null one included.
    m_CameraPipeline.ConcatenateColorTransform(matrix);
    return true;
}

bool OruCameraControl::SetInputLinearizationLut(const std::uint32_t* table, std::uint32_t channels, std::int32_t bits)
{
    const Frame frame(*this);
    return m_CameraPipeline.SetInputLinearizationLut(table, channels, bits);
}

bool OruCameraControl::SetOutputNonLinearizationLut(const std::uint32_t* table, std::uint32_t channels,
                                                    std::int32_t bits)
{
    const Frame frame(*this);
    return m_CameraPipeline.SetOutputNonLinearizationLut(table, channels, bits);
}

bool OruCameraControl::ClearColorTransform()
{
    const Frame frame(*this);
    m_CameraPipeline.ClearColorTransform();
    return true;
}

// Nothing is rebuilt here: the call only marks the pipeline's changes pending.
bool OruCameraControl::CommitColorPipeline()
{
    const Frame frame(*this);
    m_CameraPipeline.MarkChangesPending();
    return true;
}

bool OruCameraControl::ScratchPadConcatenateColorTransform(std::uint32_t operation, std::uint32_t output_bit_depth)
{
    const Frame frame(*this);
    return ConcatenateColorTransformImpl(m_ScratchPadPipeline, operation, output_bit_depth);
}

// Unlike the camera-pipeline overload, this one logs nothing and does not check matrix for null
// before passing it on.
bool OruCameraControl::ScratchPadConcatenateColorTransform(const double* matrix)
{
    const Frame frame(*this);
    m_ScratchPadPipeline.ConcatenateColorTransform(matrix);
    return true;
}

bool OruCameraControl::ScratchPadSetInputLinearizationLut(const std::uint32_t* table, std::uint32_t channels,
                                                          std::int32_t bits)
{
    const Frame frame(*this);
    return m_ScratchPadPipeline.SetInputLinearizationLut(table, channels, bits);
}

bool OruCameraControl::ScratchPadSetOutputNonLinearizationLut(const std::uint32_t* table, std::uint32_t channels,
                                                              std::int32_t bits)
{
    const Frame frame(*this);
    return m_ScratchPadPipeline.SetOutputNonLinearizationLut(table, channels, bits);
}

bool OruCameraControl::ScratchPadClearColorTransform()
{
    const Frame frame(*this);
    m_ScratchPadPipeline.ClearColorTransform();
    return true;
}

bool OruCameraControl::ScratchPadCommitColorPipeline()
{
    const Frame frame(*this);
    m_ScratchPadPipeline.MarkChangesPending();
    return true;
}

// Only table 0 is accepted, and only with a camera attached. The flag in m_CameraState is set
// together with the tap balance, so the state read through GetCameraState agrees with it.
bool OruCameraControl::EnableTapBalance(std::uint32_t table, bool enable)
{
    const Frame frame(*this);
    if (table != 0 || m_Camera == nullptr) return false;
    m_CameraState.tap_balance_enabled = enable ? 1 : 0;
    m_TapBalance.Enable(enable);
    return true;
}

// From here down, every table call takes m_FlashLock after its Frame, so selecting, reading and
// writing tables and writing flash never interleave with each other.
bool OruCameraControl::SelectTable(std::uint32_t selection)
{
    const Frame frame(*this);
    const std::lock_guard<std::mutex> hold(m_FlashLock);
    return m_TapBalance.SelectTable(static_cast<int>(selection));
}

// The counts are first read into locals. Either out pointer may be null, and that count is then
// skipped. On a refusal, neither output is touched.
bool OruCameraControl::GetTableConfig(std::uint32_t* rows, std::uint32_t* taps)
{
    const Frame frame(*this);
    const std::lock_guard<std::mutex> hold(m_FlashLock);
    int table_rows = 0, table_taps = 0;
    if (!m_TapBalance.GetTableConfig(&table_rows, &table_taps)) return false;
    if (rows != nullptr) *rows = static_cast<std::uint32_t>(table_rows);
    if (taps != nullptr) *taps = static_cast<std::uint32_t>(table_taps);
    return true;
}

bool OruCameraControl::GetTableData(std::uint32_t row, float* mV, float* gain1, float* gain2, float* gain3,
                                    float* gain4)
{
    const Frame frame(*this);
    const std::lock_guard<std::mutex> hold(m_FlashLock);
    return m_TapBalance.GetTableData(static_cast<int>(row), mV, gain1, gain2, gain3, gain4);
}

bool OruCameraControl::GetTableData(std::uint32_t row, float* mV, float* gain1, float* gain2)
{
    const Frame frame(*this);
    const std::lock_guard<std::mutex> hold(m_FlashLock);
    return m_TapBalance.GetTableData(static_cast<int>(row), mV, gain1, gain2);
}

bool OruCameraControl::SetTableConfig(std::uint32_t rows, std::uint32_t taps)
{
    const Frame frame(*this);
    const std::lock_guard<std::mutex> hold(m_FlashLock);
    return m_TapBalance.SetTableConfig(static_cast<int>(rows), static_cast<int>(taps));
}

bool OruCameraControl::SetTableData(std::uint32_t row, float mV, float gain1, float gain2, float gain3, float gain4)
{
    const Frame frame(*this);
    const std::lock_guard<std::mutex> hold(m_FlashLock);
    return m_TapBalance.SetTableData(static_cast<int>(row), mV, gain1, gain2, gain3, gain4);
}

bool OruCameraControl::SetTableData(std::uint32_t row, float mV, float gain1, float gain2)
{
    const Frame frame(*this);
    const std::lock_guard<std::mutex> hold(m_FlashLock);
    return m_TapBalance.SetTableData(static_cast<int>(row), mV, gain1, gain2);
}

// The current page is read and written under the same lock, so no other table call can switch the
// page between the two steps.
bool OruCameraControl::WriteCurrentPageToFlash()
{
    const Frame frame(*this);
    const std::lock_guard<std::mutex> hold(m_FlashLock);
    return m_TapBalance.WritePageToFlash(m_TapBalance.GetCurrentPage());
}

// The path goes unchanged to the tap balance; any check on it is the tap balance's own.
bool OruCameraControl::LoadDataFromMasterFile(const char* path)
{
    const Frame frame(*this);
    const std::lock_guard<std::mutex> hold(m_FlashLock);
    return m_TapBalance.LoadDataFromMasterFile(path);
}

bool OruCameraControl::WriteDataToCamera()
{
    const Frame frame(*this);
    const std::lock_guard<std::mutex> hold(m_FlashLock);
    return m_TapBalance.WriteDataToCamera();
}

}  // namespace oru
