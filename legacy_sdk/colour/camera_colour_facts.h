// The camera's colour facts as its register table holds them: colour
// correction and default white balance matrices, colour filter phase and
// output colour space, and the XYZ conversion the output colour space asks of
// the colour pipelines.
#pragma once

#include "legacy_sdk/colour/color_pipeline.h"
#include "register_table/sync_table.h"
#include "unified_sdk_kernel/logger_record.h"

#include <cstdint>
#include <string>

namespace oru {

// 1.0 on the diagonal, 0.0 elsewhere.
void SetIdentityMatrix(double matrix[9]);

// CCM_1_1 .. CCM_3_3, row-major; each register holds a decimal text of at
// most four characters. A failed read logs an error line and gives the identity.
void GetCameraCorrectionMatrix(SyncTable& table, const kx::Logger_record& logger, double matrix[9]);
// The same from DWB_1_1 .. DWB_3_3.
void GetDefaultWhiteBalanceMatrix(SyncTable& table, const kx::Logger_record& logger, double matrix[9]);

// CFA_PHASE when it reads 1 to 4; 0 for anything else or a failed read.
std::uint32_t GetCfaPhase(SyncTable& table);

// CCM_OUTPUT_COLOR_SPACE, empty when the read fails; logged at trace level.
std::string GetOutputColorSpace(SyncTable& table, const kx::Logger_record& logger);

// XYZ conversion on for "XYZ", off for "CCIR 709" and, with an error line,
// for any other colour space; set in both pipelines.
void ConfigureColorPipelineOutputColorSpace(SyncTable& table, const kx::Logger_record& logger, ColorPipeline& camera,
                                            ColorPipeline& scratchpad);

}  // namespace oru
