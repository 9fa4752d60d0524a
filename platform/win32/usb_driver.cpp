#include "platform/usb_driver.h"

#include <windows.h>
#include <setupapi.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

// What a request keeps in its driver state: the OVERLAPPED and how far its
// submit has come, so that a cancel never waits for a request the driver refused.
struct Request_state {
    OVERLAPPED overlapped;
    long phase;  // one of Phase, read and written through std::atomic_ref
};

enum Phase : long { idle, submitting, under_way };

static_assert(sizeof(Request_state) <= sizeof(Usb_request::driver_state));
static_assert(alignof(Request_state) <= alignof(Usb_request));

HANDLE file_of(Usb_device* device) { return reinterpret_cast<HANDLE>(device); }

Request_state& state_of(Usb_request& request) { return *reinterpret_cast<Request_state*>(request.driver_state); }

GUID to_guid(const Usb_guid& guid)
{
    GUID result;
    result.Data1 = guid.data1;
    result.Data2 = guid.data2;
    result.Data3 = guid.data3;
    std::memcpy(result.Data4, guid.data4, sizeof result.Data4);
    return result;
}

// Interface path of one enumerated interface; false on any failure.
bool interface_path(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& interface, std::vector<char>& path)
{
    DWORD size = 0;
    SetupDiGetDeviceInterfaceDetailA(set, &interface, nullptr, 0, &size, nullptr);
    if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A))
        return false;
    std::vector<char> storage(size);
    auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(storage.data());
    detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
    if (!SetupDiGetDeviceInterfaceDetailA(set, &interface, detail, size, nullptr, nullptr))
        return false;
    path.assign(detail->DevicePath, detail->DevicePath + std::strlen(detail->DevicePath) + 1);
    return true;
}

bool enumerate(const Usb_guid& interface_class, void (*visit)(void*, const char*), void* context)
{
    GUID guid = to_guid(interface_class);
    HDEVINFO set = SetupDiGetClassDevsA(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
    if (set == INVALID_HANDLE_VALUE)
        return false;
    std::unique_ptr<void, BOOL(WINAPI*)(HDEVINFO)> release(set, SetupDiDestroyDeviceInfoList);
    std::vector<char> path;
    for (DWORD index = 0;; ++index) {
        SP_DEVICE_INTERFACE_DATA interface{};
        interface.cbSize = sizeof interface;
        if (!SetupDiEnumDeviceInterfaces(set, nullptr, &guid, index, &interface))
            return GetLastError() == ERROR_NO_MORE_ITEMS;
        if (!interface_path(set, interface, path))
            return false;
        visit(context, path.data());
    }
}

Usb_device* open(const char* path)
{
    HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    return file == INVALID_HANDLE_VALUE ? nullptr : reinterpret_cast<Usb_device*>(file);
}

bool submit(Usb_device* device, Usb_request& request)
{
    Request_state& state = state_of(request);
    std::atomic_ref<long> phase(state.phase);
    phase.store(submitting);
    state.overlapped = OVERLAPPED{};
    state.overlapped.hEvent = request.event->native_handle();
    bool accepted = DeviceIoControl(file_of(device), request.code, request.buffer, request.length, request.buffer,
                                    request.length, nullptr, &state.overlapped) ||
                    GetLastError() == ERROR_IO_PENDING;
    // A refused request keeps the pending mark the system put in the
    // OVERLAPPED before the driver refused it: only this phase tells.
    phase.store(accepted ? under_way : idle);
    return accepted;
}

Usb_outcome result(Usb_device* device, Usb_request& request, std::uint32_t& bytes)
{
    DWORD transferred = 0;
    if (GetOverlappedResult(file_of(device), &state_of(request).overlapped, &transferred, FALSE)) {
        bytes = transferred;
        return Usb_outcome::succeeded;
    }
    return GetLastError() == ERROR_IO_INCOMPLETE ? Usb_outcome::pending : Usb_outcome::failed;
}

void cancel(Usb_device* device, Usb_request& request)
{
    Request_state& state = state_of(request);
    std::atomic_ref<long> phase(state.phase);
    for (;;) {
        long now = phase.load();
        if (now == idle)
            return;  // never submitted, or refused: nothing is under way
        if (now == under_way) {
            if (HasOverlappedIoCompleted(&state.overlapped))
                return;
            // Asked again at every turn: the first try may have come while
            // another thread was still submitting it.
            CancelIoEx(file_of(device), &state.overlapped);
        }
        // Not GetOverlappedResult(TRUE): another thread waiting on the same
        // auto-reset event may take its signal, and that wait would never end.
        WaitForSingleObject(request.event->native_handle(), 10);
    }
}

std::uint32_t bus_speed(Usb_device* device)
{
    Event done;
    if (!done.valid())
        return 0;
    DWORD speed = 0;
    DWORD transferred = 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = done.native_handle();
    if (!DeviceIoControl(file_of(device), usb_request_bus_speed, &speed, sizeof speed, &speed, sizeof speed,
                         nullptr, &overlapped) &&
        GetLastError() != ERROR_IO_PENDING)
        return 0;
    bool ended = WaitForSingleObject(overlapped.hEvent, usb_request_timeout_milliseconds) == WAIT_OBJECT_0;
    if (!ended)
        CancelIoEx(file_of(device), &overlapped);
    // The request writes into this frame: its end is awaited even after a
    // cancel. Not once the wait has taken the auto-reset event's signal: a
    // waiting GetOverlappedResult would then wait for a signal that never comes.
    if (!GetOverlappedResult(file_of(device), &overlapped, &transferred, ended ? FALSE : TRUE))
        return 0;
    return speed;
}

void close(Usb_device* device) { CloseHandle(file_of(device)); }

}  // namespace

const Usb_driver& system_usb_driver()
{
    static const Usb_driver driver{enumerate, open, submit, result, cancel, bus_speed, close};
    return driver;
}

}  // namespace platform
