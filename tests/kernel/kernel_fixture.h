// Binds the kernel by file name, as a binder library does, and captures the
// lines it writes through the logger stand-in.
#pragma once

#include "kexon_oru_logger.h"
#include "kx_module_interface.h"
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

struct Log_line {
    int level;
    std::string module_id;
    std::string file;
    int line;
    std::string function;
    std::string text;
};

class KernelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        oru_logger_set_line_hook(capture, this);
        library = platform::Library(platform::module_file_name("kexon_unified_sdk_kernel"));
        ASSERT_TRUE(library);
    }

    void TearDown() override
    {
        oru_logger_set_line_hook(nullptr, nullptr);
        oru_logger_fail_get_log(0);
        oru_logger_fail_log(0);
        library.reset();
    }

    template <class Function>
    Function entry(const char* name)
    {
        auto found = library.symbol<Function>(name);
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

    std::int64_t allocated()
    {
        return entry<kx_get_mod_attribute_value_fn>("kx_get_mod_attribute_value")("dynamic memory allocated");
    }

    std::vector<Log_line> lines()
    {
        std::lock_guard lock(mutex);
        return captured;
    }

    // Captured lines with this text.
    std::vector<Log_line> lines_saying(const std::string& text)
    {
        std::vector<Log_line> found;
        for (const Log_line& line : lines())
            if (line.text == text)
                found.push_back(line);
        return found;
    }

    platform::Library library;

private:
    static void capture(void* context, int level, const char* module_id, const char*, const char* file_name,
                        int line, const char* function_name, const char* text)
    {
        auto* test = static_cast<KernelTest*>(context);
        std::lock_guard lock(test->mutex);
        test->captured.push_back({level, module_id, file_name, line, function_name, text});
    }

    std::mutex mutex;
    std::vector<Log_line> captured;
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
        if (library) {
            EXPECT_EQ(uninitialize(), KX_OK);
        }
        KernelTest::TearDown();
    }
};
