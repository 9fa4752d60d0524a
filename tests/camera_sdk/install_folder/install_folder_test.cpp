// The SDK installed in a folder whose name has letters beyond ASCII: a copy of
// the libraries with a program of its own, run there, finds its device module
// and the camera. One letter lies in the ANSI code page (reached by its 8-bit
// name); the Cyrillic ones do not (reached by the folder's short name).
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <process.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Install_case {
    const char* label;
    const wchar_t* folder;
};

const Install_case installs[] = {
    {"code_page_letter", L"Kamera \u00DCmlaut"},
    {"cyrillic_letters", L"\u041A\u0430\u043C\u0435\u0440\u0430 SDK"},
};

// The program and every library of the build, copied into folder.
void install(const fs::path& build, const fs::path& folder)
{
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(build))
        if (entry.path().extension() == ".dll")
            fs::copy_file(entry.path(), folder / entry.path().filename());
    fs::copy_file(build / "kx_install_folder_probe.exe", folder / "kx_install_folder_probe.exe");
}

class InstallFolder : public testing::TestWithParam<Install_case> {};

TEST_P(InstallFolder, TheSdkCopiedThereFindsItsDeviceModuleAndTheCamera)
{
    const fs::path build = platform::module_directory(nullptr);
    const fs::path root = build / "install_folders";
    const fs::path folder = root / GetParam().folder / "SDK";
    fs::remove_all(root);
    install(build, folder);
    // Run from outside the build, so nothing can come from the working directory.
    const fs::path before = fs::current_path();
    fs::current_path(root);
    const fs::path probe = folder / "kx_install_folder_probe.exe";
    intptr_t status = _wspawnl(_P_WAIT, probe.c_str(), probe.c_str(), nullptr);
    fs::current_path(before);
    EXPECT_EQ(status, 0) << (status == -1 ? "the program did not start" : "the copy found no camera");
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Folders, InstallFolder, testing::ValuesIn(installs),
                         [](const testing::TestParamInfo<Install_case>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
