/*
 * Checks that kernel::Growable_array grows through the allocator it is given, and that a refused
 * growth leaves it whole. append answers false, the six rows already held stay readable, and
 * reading past them answers null.
 */
#include "unified_sdk_kernel/growable_array.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// An allocator that refuses once a budget of blocks is spent, and records sizes asked.
struct Budget {
    int blocks_left = 0;
    std::vector<unsigned> sizes;
};
Budget budget;

void* allocate(unsigned int size, unsigned int)
{
    budget.sizes.push_back(size);
    // Post-decrement: with a budget of 5, the sixth request answers null.
    return budget.blocks_left-- > 0 ? std::malloc(size) : nullptr;
}

int release(void* buffer)
{
    std::free(buffer);
    return 0;
}

TEST(GrowableArray, GrowsByHalfAndKeepsItsRowsWhenGrowthIsRefused)
{
    budget = Budget{5, {}};
    kernel::Growable_array<long> rows(allocate, release);
    long appended = 0;
    while (rows.append(appended))
        ++appended;
    // Capacities 1, 2, 3, 4, 6, then 9 is refused.
    EXPECT_EQ(budget.sizes, (std::vector<unsigned>{1 * sizeof(long), 2 * sizeof(long), 3 * sizeof(long),
                                                   4 * sizeof(long), 6 * sizeof(long), 9 * sizeof(long)}));
    ASSERT_EQ(rows.size(), 6u);
    for (long i = 0; i < 6; ++i)
        EXPECT_EQ(*rows.at(static_cast<std::size_t>(i)), i);
    EXPECT_EQ(rows.at(6), nullptr);
}

}  // namespace
