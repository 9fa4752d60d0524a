// Binds the kernel by file name, as a binder library does, and captures the
// lines it writes through the logger stand-in.
#pragma once

#include "kexon_oru_logger.h"
#include "kx_module_interface.h"
#include "platform/dynamic_library.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>

// Loads the kernel by its platform file name for each test. TearDown clears both logger failure
// switches so one test's failing logger library cannot silence the next, then unloads the kernel.
class KernelTest : public ::testing::Test, protected Log_capture {
protected:
    void SetUp() override
    {
        library = platform::Library(platform::module_file_name("kexon_unified_sdk_kernel"));
        ASSERT_TRUE(library);
    }

    void TearDown() override
    {
        oru_logger_fail_get_log(0);
        oru_logger_fail_log(0);
        library.reset();
    }

    template <class Function>
    Function entry(const char* name)
    {
        auto found = library.symbol<Function>(name);
        // A missing export fails the test, yet null is still returned to the caller.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    int initialize() { return entry<kx_module_initialize_fn>("kx_module_initialize")(); }
    int uninitialize() { return entry<kx_module_uninitialize_fn>("kx_module_uninitialize")(); }
    void* function(const char* name) { return entry<kx_get_function_fn>("kx_get_function")(name); }

    template <class Service>
    Service service(const char* name)
    {
        return reinterpret_cast<Service>(function(name));
    }

    // Reads the kernel's attribute "dynamic memory allocated", the running byte total the
    // allocators keep.
    std::int64_t allocated()
    {
        return entry<kx_get_mod_attribute_value_fn>("kx_get_mod_attribute_value")("dynamic memory allocated");
    }

    platform::Library library;
};

// The kernel initialised for the whole test.
class InitialisedKernel : public KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        ASSERT_EQ(initialize(), KX_OK);
    }

    void TearDown() override
    {
        // Uninitialises only a loaded kernel, and does so before the base class unloads it.
        if (library) {
            EXPECT_EQ(uninitialize(), KX_OK);
        }
        KernelTest::TearDown();
    }
};
