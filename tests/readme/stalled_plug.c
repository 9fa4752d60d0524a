/* Plugs in the README program's simulated camera with its stream stalled, so
 * that the program meets a camera that sends nothing. scripts/readme-programs.sh
 * builds the program unchanged with -Dkx_sim_camera_plug=readme_stalled_plug
 * and this file. */
#undef kx_sim_camera_plug
#include "sim/camera_api/kx_sim_camera.h"

int readme_stalled_plug(kx_sim_camera* camera)
{
    return kx_sim_camera_plug(camera) && kx_sim_camera_stall_stream(camera, 1);
}
