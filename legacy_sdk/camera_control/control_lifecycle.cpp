// Opening and closing a camera, its name, reset and last error.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "camera_control/oru_camera_control.h"
#include "logging/oru_log.h"

namespace oru {

// Calling Open again while open returns true at once. m_Camera is used unchecked here and in
// Close: Create refuses a null camera and always sets m_Camera.
bool OruCameraControl::Open()
{
    const Frame frame(*this);
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::Open() - ENTRY");
    if (m_CameraOpened != 0) {
        ORU_LOG(m_Logger, log_trace, "OruCameraControl::Open() - m_CameraOpened == 1");
        return true;
    }
    // m_LastError takes the interface's status code, and zero is success. Every step below that
    // fails leaves its code there for GetLastError.
    m_LastError = m_Camera->Connect();
    if (m_LastError != 0) {
        ORU_LOG(m_Logger, log_error, "OruCameraControl::Open() - m_Camera->Connect() failed");
        return false;
    }
    // This is checked after connecting, so the connection is dropped again. The error then
    // recorded is a communication failure, not Connect's result.
    if (m_TablesLost) {
        ORU_LOG(m_Logger, log_error,
                "OruCameraControl::Open() - the tap-balance tables could not be loaded: the camera did not reply");
        m_Camera->Disconnect();
        m_LastError = ORU_ERROR_CAMERA_COMM_FAILURE;
        return false;
    }
    LogAttributeTable();
    // The camera is opened in the stopped state; acquisition starts only through a later call.
    m_LastError = m_Camera->Stop();
    if (m_LastError != 0) {
        ORU_LOG(m_Logger, log_error, "OruCameraControl::Open() - m_Camera->Stop() failed");
        // A connected camera that would not stop is not left half open.
        m_Camera->Disconnect();
        return false;
    }
    m_CameraOpened = 1;
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::Open() - EXIT");
    return true;
}

// A failed disconnect leaves the images and the open flag untouched. Only a successful one frees
// the pool's images and marks the camera closed.
bool OruCameraControl::Close()
{
    const Frame frame(*this);
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::Close() - ENTRY");
    m_LastError = m_Camera->Disconnect();
    if (m_LastError != 0) {
        ORU_LOG(m_Logger, log_error, "OruCameraControl::Close() - m_Camera->Disconnect() failed");
        return false;
    }
    m_ImageManager.FreeImages();
    m_CameraOpened = 0;
    ORU_LOG(m_Logger, log_trace, "OruCameraControl::Close() - EXIT");
    return true;
}

bool OruCameraControl::IsOpen(std::uint32_t* opened)
{
    const Frame frame(*this);
    if (opened == nullptr) return false;
    *opened = m_CameraOpened != 0 ? 1 : 0;
    return true;
}

// Takes no Frame of its own; SetCameraName calls it from inside its own Frame.
bool OruCameraControl::SendText(const char* text, char* reply, std::size_t reply_size)
{
    return m_TextProtocol.Exchange(text, reply, reply_size);
}

const char* OruCameraControl::GetCameraName()
{
    const Frame frame(*this);
    if (m_Camera == nullptr) return nullptr;
    // The buffer is one byte larger than the longest reply and is zeroed, so the strchr searches
    // below always find a terminator.
    char reply[text_reply_max + 1] = {};
    m_TextProtocol.Exchange("name\r\n", reply, sizeof reply);
    char* name = m_CameraState.camera_name;
    std::memset(name, 0, sizeof m_CameraState.camera_name);
    // The name is the text between the first two double quotes. For example, a reply of name "Cam
    // 1" gives Cam 1. With no closing quote, the name stays empty. The pointer returned is to
    // m_CameraState and is overwritten by the next call.
    const char* open = std::strchr(reply, '"');
    const char* close = open != nullptr ? std::strchr(open + 1, '"') : nullptr;
    if (close != nullptr) {
        // The field keeps its terminator whatever the camera answers.
        const std::size_t length = std::min<std::size_t>(close - open - 1, sizeof m_CameraState.camera_name - 1);
        std::memcpy(name, open + 1, length);
    }
    return name;
}

bool OruCameraControl::SetCameraName(const char* name)
{
    const Frame frame(*this);
    if (m_Camera == nullptr) return false;
    if (name == nullptr) return false;
    char command[text_command_max + 1];
    // snprintf cuts an overlong name to fit text_command_max. The reply is not checked, so the
    // call returns true once a camera is present.
    std::snprintf(command, sizeof command, "name %s\r\n", name);
    SendText(command);
    return true;
}

bool OruCameraControl::ResetCamera()
{
    const Frame frame(*this);
    if (m_Camera == nullptr) return false;
    // Unless refused, the camera may be back at its power-up values: so may what follows them.
    if (m_SyncTable.Write(CAMERA_RESET, 1u) != SyncTable::Write_result::refused)
        for (std::uint32_t id : {ORU_PARAM_GAIN, ORU_PARAM_TAPS_INDEX, ORU_PARAM_READOUT_SPEED_INDEX}) FollowRegister(id);
    // After the reset request, waits 100 ms before setting both binning registers back to 1. The
    // results of those two writes are not checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    m_SyncTable.Set(H_BIN, 1u);
    m_SyncTable.Set(V_BIN, 1u);
    return true;
}

const char* OruCameraControl::GetLastErrorName()
{
    const Frame frame(*this);
    return oru_error_name(m_LastError);
}

std::uint32_t OruCameraControl::GetLastError()
{
    const Frame frame(*this);
    return m_LastError;
}

bool OruCameraControl::ClearLastError()
{
    const Frame frame(*this);
    m_LastError = 0;
    return true;
}

std::uint32_t OruCameraControl::GetImageAvgFrameCount()
{
    const Frame frame(*this);
    return m_ImageAvgFrameCountMax;
}

bool OruCameraControl::SetImageAvgFrameCount(std::uint32_t count)
{
    const Frame frame(*this);
    // Waits for an image being averaged; the next start makes the new ring.
    std::lock_guard<std::mutex> hold(m_AverageLock);
    m_FrameAverage.release();
    // Counts below 2 are stored as 0. For example, 1 becomes 0 and 5 stays 5.
    m_ImageAvgFrameCountMax = count < 2 ? 0 : count;
    return true;
}

bool OruCameraControl::IsColorCamera()
{
    const Frame frame(*this);
    return std::strcmp(m_CameraState.color_filter_type, "mono") != 0;
}

ICameraInterface* OruCameraControl::GetCameraInterface()
{
    const Frame frame(*this);
    return m_Camera;
}

// Takes no Frame. The pointer is into the control and is valid only as long as the control exists.
OruCameraState* OruCameraControl::GetCameraState() { return &m_CameraState; }

// Without a camera, each auxiliary call returns 0, false or 0.0f instead of reaching the
// interface.
std::uint32_t OruCameraControl::AuxiliaryOperationA(std::uint32_t operation, std::uint32_t value, void* data)
{
    const Frame frame(*this);
    return m_Camera != nullptr ? m_Camera->AuxiliaryOperationA(operation, value, data) : 0;
}

bool OruCameraControl::AuxiliaryOperationB(std::uint32_t operation, std::uint32_t value, void* data)
{
    const Frame frame(*this);
    return m_Camera != nullptr && m_Camera->AuxiliaryOperationB(operation, value, data);
}

float OruCameraControl::GetAuxiliaryValueA()
{
    const Frame frame(*this);
    return m_Camera != nullptr ? m_Camera->GetAuxiliaryValueA() : 0.0f;
}

float OruCameraControl::GetAuxiliaryValueB()
{
    const Frame frame(*this);
    return m_Camera != nullptr ? m_Camera->GetAuxiliaryValueB() : 0.0f;
}

float OruCameraControl::GetAuxiliaryValueC()
{
    const Frame frame(*this);
    return m_Camera != nullptr ? m_Camera->GetAuxiliaryValueC() : 0.0f;
}

float OruCameraControl::GetAuxiliaryValueD()
{
    const Frame frame(*this);
    return m_Camera != nullptr ? m_Camera->GetAuxiliaryValueD() : 0.0f;
}

}  // namespace oru
