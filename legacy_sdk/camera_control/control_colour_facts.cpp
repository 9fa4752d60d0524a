// The camera's colour facts as its register table holds them.
#include <charconv>
#include <cstring>

#include "camera_control/oru_camera_control.h"
#include "logging/oru_log.h"

namespace oru {
namespace {

void set_identity(double matrix[9])
{
    for (int i = 0; i < 9; ++i) matrix[i] = i % 4 == 0 ? 1.0 : 0.0;
}

// A coefficient is the register's bytes up to the first zero, at most four
// characters, as a decimal number; parsed the same in every locale.
bool coefficient(const char* text, double* value)
{
    const std::size_t length = strnlen(text, 4);
    *value = 0.0;
    if (length == 0) return true;
    return std::from_chars(text, text + length, *value).ec == std::errc{};
}

bool read_matrix(SyncTable& table, int first_index, double matrix[9], const kx::Logger_record& logger)
{
    for (int i = 0; i < 9; ++i) {
        char text[sync_table_buffer_size + 1] = {};
        if (!table.Get(first_index + i, text)) {
            ORU_LOG(logger, log_error, "Failed to get a color matrix coefficient!");
            set_identity(matrix);
            return false;
        }
        coefficient(text, &matrix[i]);
    }
    return true;
}

}  // namespace

bool OruCameraControlImpl::GetCameraCorrectionMatrix(double matrix[9])
{
    return read_matrix(m_SyncTable, CCM_1_1, matrix, m_ImplLogger);
}

bool OruCameraControlImpl::GetDefaultWhiteBalanceMatrix(double matrix[9])
{
    return read_matrix(m_SyncTable, DWB_1_1, matrix, m_ImplLogger);
}

void OruCameraControlImpl::ConfigureColorPipelineOutputColorSpace()
{
    char space[sync_table_buffer_size + 1] = {};
    if (!m_SyncTable.Get(CCM_OUTPUT_COLOR_SPACE, space)) space[0] = '\0';
    ORU_LOG(m_ImplLogger, log_trace, "output color space is %s", space);
    bool xyz = false;
    if (std::strcmp(space, "XYZ") == 0) {
        xyz = true;
    } else if (std::strcmp(space, "CCIR 709") != 0) {
        ORU_LOG(m_ImplLogger, log_error, "The color space has not been defined for this camera model/unit");
    }
    m_CameraPipeline.SetXyzOutputConversion(xyz);
    m_ScratchPadPipeline.SetXyzOutputConversion(xyz);
}

}  // namespace oru
