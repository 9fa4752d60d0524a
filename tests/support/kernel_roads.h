// The processor feature sets under which a kernel test runs: always the plain
// road, and the vector road when this processor has it.
#pragma once

#include "platform/cpu_features.h"

#include <string>
#include <vector>

struct Kernel_road {
    std::string name;
    platform::Cpu_features features;
};

inline std::vector<Kernel_road> kernel_roads()
{
    std::vector<Kernel_road> roads{{"scalar", platform::Cpu_features{}}};
    if (platform::cpu_features().avx2)
        roads.push_back({"avx2", platform::cpu_features()});
    return roads;
}
