/*
 * Tests the kernel's module interface. It covers the fixed module texts and the single attribute,
 * the fourteen services with their prototypes and descriptions, the bounded copy of the function
 * table, and the reference-counted initialise and uninitialise that build and free those tables.
 * Row i of services must match table slot i and text index i. UninitialisedKernel never
 * initialises in SetUp, so its tests drive initialise and uninitialise themselves. They check that
 * every table reader gives empty answers before the first initialise and after the last
 * uninitialise, including when eight threads race.
 */
#include "kernel_fixture.h"

#include <atomic>
#include <thread>

namespace {

// One row per service: the lookup name plus the exact prototype and description texts the kernel
// must return.
struct Service_row {
    const char* name;
    const char* prototype;
    const char* description;
};

// The row order matters: index i is compared with function-table slot i and with the texts at
// index i.
const Service_row services[] = {
    {"load_module", "void* load_module (const char* name);", "This function will load the specified module."},
    {"unload_module", "int unload_module (void* module);", "This function will unload the specified module."},
    {"get_module_function", "void* get_module_function (void* handle, const char* name);",
     "This function will get a pointer to the specified internal module function."},
    {"mem_alloc", "void* mem_alloc (unsigned int buffer_size);",
     "This function will dynamically allocate a memory buffer of the specified size."},
    {"aligned_mem_alloc", "void* aligned_mem_alloc (unsigned int buffer_size, unsigned int alignment);",
     "This function will dynamically allocate an aligned memory buffer of the specified size and alignment."},
    {"mem_free", "int mem_free (void* buffer);", "This function will deallocate the specified memory buffer."},
    {"aligned_mem_free", "int aligned_mem_free (void* buffer);",
     "This function will deallocate the specified aligned memory buffer."},
    {"get_logger", "void* get_logger (const char* module_id, const char* group_id);",
     "This function will return a logger handle identified using the supplied arguments."},
    {"free_logger", "void* free_logger (const char* module_id, const char* group_id);",
     "This function will release the logger resources for the logger identified by the supplied arguments."},
    {"log_trace",
     "void log_trace (void* logger, const char* file_name, int line, const char* function_name, const char* msg);",
     "This function will log the supplied string to the logger at the TRACE logging level."},
    {"log_information",
     "void log_information (void* logger, const char* file_name, int line, const char* function_name, const char* "
     "msg);",
     "This function will log the supplied string to the logger at the INFORMATION logging level."},
    {"log_error",
     "void log_error (void* logger, const char* file_name, int line, const char* function_name, const char* msg);",
     "This function will log the supplied string to the logger at the ERROR logging level."},
    {"get_module_list", "void get_module_list (const char* directory, void* f, void* context);",
     "This function will execute the supplied function for every module that is found."},
    {"get_shared_library_path",
     "bool get_shared_library_path (void* library_handle, char* shared_library_path, int path_length);",
     "This function will return the full path to where the specified shared library resides on the file system."},
};

// The kernel's only attribute; lookups match it case-sensitively, as the capitalised query below
// shows.
const char* const attribute_name = "dynamic memory allocated";

TEST_F(InitialisedKernel, AnswersItsModuleTextsAndAttribute)
{
    EXPECT_STREQ(entry<kx_module_get_type_fn>("kx_module_get_type")(), "CORE");
    EXPECT_STREQ(entry<kx_module_get_name_fn>("kx_module_get_name")(), "KEXON_UNIFIED_SDK_KERNEL");
    EXPECT_STREQ(entry<kx_module_get_version_fn>("kx_module_get_version")(), "BUILD_VERSION");

    auto name = entry<kx_get_mod_attribute_text_fn>("kx_get_mod_attribute_name");
    auto type = entry<kx_get_mod_attribute_text_fn>("kx_get_mod_attribute_type");
    auto desc = entry<kx_get_mod_attribute_text_fn>("kx_get_mod_attribute_desc");
    auto value = entry<kx_get_mod_attribute_value_fn>("kx_get_mod_attribute_value");
    // Exactly one attribute exists, so index 1 is past the end and its name, type and description
    // answer "".
    EXPECT_EQ(entry<kx_get_num_mod_attributes_fn>("kx_get_num_mod_attributes")(), 1u);
    EXPECT_STREQ(name(0), attribute_name);
    EXPECT_STREQ(type(0), "int");
    EXPECT_STREQ(desc(0), "The total dynamically allocated memory size in bytes.");
    EXPECT_STREQ(name(1), "");
    EXPECT_STREQ(type(1), "");
    EXPECT_STREQ(desc(1), "");
    EXPECT_GT(value(attribute_name), 0) << "the tables' own storage is counted";
    // A query with different capitalisation answers 0 instead of failing.
    EXPECT_EQ(value("Dynamic memory allocated"), 0);
    EXPECT_FALSE(lines_saying("Getting attribute value for dynamic memory allocated").empty());
}

TEST_F(InitialisedKernel, ServesTheFourteenServicesByExactNameWithTheirTexts)
{
    auto prototype = entry<kx_get_function_text_fn>("kx_get_function_prototype");
    auto description = entry<kx_get_function_text_fn>("kx_get_function_description");
    auto name = entry<kx_get_function_text_fn>("kx_get_function_name");
    ASSERT_EQ(entry<kx_get_mod_functions_fn>("kx_get_mod_functions")(), std::size(services));
    // Zero-filled and exactly fourteen slots, the number of rows the copy is asked for.
    void* table[std::size(services)] = {};
    ASSERT_EQ(entry<kx_get_function_table_fn>("kx_get_function_table")(std::size(services), table), KX_OK);

    for (unsigned i = 0; i < std::size(services); ++i) {
        SCOPED_TRACE(services[i].name);
        EXPECT_NE(function(services[i].name), nullptr);
        // Each table slot must hold the same pointer that the lookup by name returns.
        EXPECT_EQ(function(services[i].name), table[i]);
        EXPECT_STREQ(prototype(i), services[i].prototype);
        EXPECT_STREQ(description(i), services[i].description);
        // kx_get_function_name answers "" for every index.
        EXPECT_STREQ(name(i), "");
    }
    // Index 14 is one past the last row, so it gets empty texts.
    EXPECT_STREQ(prototype(14), "");
    EXPECT_STREQ(description(14), "");
    EXPECT_EQ(function("Mem_alloc"), nullptr) << "names are case-sensitive";
    EXPECT_EQ(function("mem_alloc "), nullptr);
    // A null name answers null instead of being read.
    EXPECT_EQ(function(nullptr), nullptr);
    // Accepted with KX_OK, yet it has no effect: the following lookup still finds mem_alloc.
    EXPECT_EQ(entry<kx_set_function_fn>("kx_set_function")("mem_alloc", nullptr), KX_OK);
    EXPECT_NE(function("mem_alloc"), nullptr) << "the table is fixed";
    // The loop looks up each name twice, once in the NE check and once in the EQ check, so
    // log_error leaves exactly two lines.
    EXPECT_EQ(lines_saying("Getting module function: log_error").size(), 2u);
}

TEST_F(InitialisedKernel, FunctionTableCopyRefusesMoreRowsThanItHas)
{
    struct Case {
        unsigned count;
        int status;
        unsigned copied;
    };
    // Asking for 15 is refused with KX_ERROR_TOO_MANY_FUNCTIONS, yet the first 14 slots are still
    // expected to be written; 0 writes nothing and 3 writes the first three.
    const Case cases[] = {{14, KX_OK, 14}, {15, KX_ERROR_TOO_MANY_FUNCTIONS, 14}, {0, KX_OK, 0}, {3, KX_OK, 3}};
    auto copy = entry<kx_get_function_table_fn>("kx_get_function_table");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        // The variable's own address cannot be a kernel function, so any slot still holding it was
        // never written.
        void* sentinel = &sentinel;
        // Sixteen slots, more than any count asked for, reveal a write past the requested count.
        void* destination[16];
        std::fill(std::begin(destination), std::end(destination), sentinel);
        std::size_t before = lines_saying("Successively returned the function table!").size();
        EXPECT_EQ(copy(c.count, destination), c.status);
        for (unsigned i = 0; i < 16; ++i)
            EXPECT_EQ(destination[i] != sentinel, i < c.copied) << i;
        std::size_t logged = lines_saying("Successively returned the function table!").size() - before;
        // The success line is logged only when the copy answers KX_OK.
        EXPECT_EQ(logged, c.status == KX_OK ? 1u : 0u);
    }
    // A null destination is refused once there is a row to copy, but a count of zero with null
    // answers KX_OK.
    EXPECT_EQ(copy(1, nullptr), KX_ERROR_INVALID_POINTER) << "nowhere to copy to";
    EXPECT_EQ(copy(0, nullptr), KX_OK);
}

class UninitialisedKernel : public KernelTest {
protected:
    // Every reader answers null, 0 or "" instead of reading a missing table.
    void expect_no_tables()
    {
        EXPECT_EQ(entry<kx_get_mod_functions_fn>("kx_get_mod_functions")(), 0u);
        EXPECT_EQ(entry<kx_get_num_mod_attributes_fn>("kx_get_num_mod_attributes")(), 0u);
        EXPECT_STREQ(entry<kx_get_function_text_fn>("kx_get_function_prototype")(0), "");
        EXPECT_STREQ(entry<kx_get_function_text_fn>("kx_get_function_description")(0), "");
        EXPECT_STREQ(entry<kx_get_mod_attribute_text_fn>("kx_get_mod_attribute_name")(0), "");
        EXPECT_STREQ(entry<kx_get_mod_attribute_text_fn>("kx_get_mod_attribute_type")(0), "");
        EXPECT_STREQ(entry<kx_get_mod_attribute_text_fn>("kx_get_mod_attribute_desc")(0), "");
        // With no tables, the kernel reports no allocated memory.
        EXPECT_EQ(allocated(), 0);
        EXPECT_EQ(function("mem_alloc"), nullptr);
        void* destination[1] = {};
        // With no table there are zero rows, so even a count of 1 is too many.
        EXPECT_EQ(entry<kx_get_function_table_fn>("kx_get_function_table")(1, destination), KX_ERROR_TOO_MANY_FUNCTIONS);
    }
};

TEST_F(UninitialisedKernel, TableReadersAreSafeBeforeInitialiseAndAfterTheLastUninitialise)
{
    expect_no_tables();
    ASSERT_EQ(initialize(), KX_OK);
    ASSERT_EQ(uninitialize(), KX_OK);
    expect_no_tables();
}

TEST_F(UninitialisedKernel, ReferenceCountKeepsTablesUntilTheLastUninitialise)
{
    // Three initialises, but only the first logs success; the later ones only add to the count.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(initialize(), KX_OK);
    EXPECT_EQ(lines_saying("Successfully initialized the kernel module!").size(), 1u);
    // The logger count is taken while initialised, so the last uninitialise can be shown to
    // release exactly one logger.
    int logs_while_initialised = oru_logger_live_logs();
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(uninitialize(), KX_OK);
    EXPECT_NE(function("mem_alloc"), nullptr);
    EXPECT_TRUE(lines_saying("Uninitializing the kernel module!").empty());

    // The third uninitialise brings the count to zero; only then does module_specific_uninit run
    // and free the tables.
    ASSERT_EQ(uninitialize(), KX_OK);
    auto last = lines_saying("Uninitializing the kernel module!");
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].level, ORU_LOG_TRACE);
    EXPECT_EQ(last[0].module_id, "KEXON_UNIFIED_SDK_KERNEL");
    EXPECT_EQ(last[0].file, "kernel");
    EXPECT_EQ(last[0].function, "module_specific_uninit");
    EXPECT_EQ(oru_logger_live_logs(), logs_while_initialised - 1) << "the kernel's own logger is released";
    EXPECT_EQ(function("mem_alloc"), nullptr);
}

TEST_F(UninitialisedKernel, UnmatchedUninitialiseDoesNotStopTheNextInitialise)
{
    // An uninitialise with nothing initialised still answers KX_OK, and the next pair still builds
    // and frees the tables.
    EXPECT_EQ(uninitialize(), KX_OK);
    ASSERT_EQ(initialize(), KX_OK);
    EXPECT_NE(function("mem_alloc"), nullptr);
    EXPECT_EQ(uninitialize(), KX_OK);
    EXPECT_EQ(function("mem_alloc"), nullptr);
}

TEST_F(UninitialisedKernel, RacingBindersNeverSeeTheTablesMissingWhileTheyHoldThem)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> binders;
    // Eight threads each run 100 rounds; between its initialise and its uninitialise each thread
    // holds a reference, so mem_alloc must resolve even while other threads drop theirs.
    for (int t = 0; t < 8; ++t) {
        binders.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                if (initialize() != KX_OK || !function("mem_alloc"))
                    ++failures;
                uninitialize();
            }
        });
    }
    for (std::thread& binder : binders)
        binder.join();
    EXPECT_EQ(failures.load(), 0);
    // After all 800 pairs the count is back to zero, so no function rows remain.
    EXPECT_EQ(entry<kx_get_mod_functions_fn>("kx_get_mod_functions")(), 0u);
}

}  // namespace
