#include "platform/usb_driver.h"

#include <windows.h>
#include <setupapi.h>

#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

static_assert(sizeof(OVERLAPPED) <= sizeof(Usb_request::driver_state));

HANDLE file_of(Usb_device* device) { return reinterpret_cast<HANDLE>(device); }

OVERLAPPED& overlapped_of(Usb_request& request) { return *reinterpret_cast<OVERLAPPED*>(request.driver_state); }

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
    OVERLAPPED& overlapped = overlapped_of(request);
    overlapped = OVERLAPPED{};
    overlapped.hEvent = request.event->native_handle();
    if (DeviceIoControl(file_of(device), request.code, request.buffer, request.length, request.buffer,
                        request.length, nullptr, &overlapped))
        return true;
    return GetLastError() == ERROR_IO_PENDING;
}

Usb_outcome result(Usb_device* device, Usb_request& request, std::uint32_t& bytes)
{
    DWORD transferred = 0;
    if (GetOverlappedResult(file_of(device), &overlapped_of(request), &transferred, FALSE)) {
        bytes = transferred;
        return Usb_outcome::succeeded;
    }
    return GetLastError() == ERROR_IO_INCOMPLETE ? Usb_outcome::pending : Usb_outcome::failed;
}

void cancel(Usb_device* device, Usb_request& request)
{
    OVERLAPPED& overlapped = overlapped_of(request);
    CancelIoEx(file_of(device), &overlapped);
    // Not GetOverlappedResult(TRUE): another thread waiting on the same
    // auto-reset event may take its signal, and that wait would never end.
    while (!HasOverlappedIoCompleted(&overlapped))
        WaitForSingleObject(overlapped.hEvent, 10);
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
    if (!GetOverlappedResult(file_of(device), &overlapped, &transferred, TRUE))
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
