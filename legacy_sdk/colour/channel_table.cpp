#include "legacy_sdk/colour/channel_table.h"

#include <new>

#include "legacy_sdk/colour/output_table.h"

namespace oru {

std::shared_ptr<const Channel_table> copy_channel_table(const std::uint32_t* values, std::uint32_t channels,
                                                        std::int32_t bits)
{
    // Only tables the road can apply are taken: any other count would fail every colour image.
    if (!values || channels != channel_table_channels || bits < 0 || !valid_bit_depth(static_cast<std::uint32_t>(bits)))
        return nullptr;
    try {
        auto table = std::make_shared<Channel_table>();
        table->channels = channels;
        table->entries = 1u << bits;
        table->values.assign(values, values + std::size_t{channels} * table->entries);
        return table;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace oru
