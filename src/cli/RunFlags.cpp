#include "cli/Commands.h"

namespace {

constexpr TOption<TRunLimitFlags> rows[] = {
    CountOption<&TRunLimitFlags::maxBlocks>("MaxBlocks", "", "--max-blocks",
                                            "stop after N blocks (default 100000000)", "N", 0, 0),
};
static_assert(OptionNamesUnique<TRunLimitFlags>(rows));

} // namespace

const std::span<const TOption<TRunLimitFlags>> runLimitFlags{rows};

void TRunLimitFlags::ApplyTo(TRunLimits& limits) const {
    limits.maxBlocks = maxBlocks;
}
