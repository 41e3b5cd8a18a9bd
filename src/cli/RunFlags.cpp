/*
 * Defines the --max-blocks and --max-records rows that the commands parse into TRunLimitFlags;
 * ApplyTo copies both counts into the interpreter's TRunLimits. TakeMachineArg relies on
 * --max-blocks being the first row.
 */
#include "cli/Commands.h"

namespace {

constexpr TOption<TRunLimitFlags> rows[] = {
    CountOption<&TRunLimitFlags::maxBlocks>(
        "MaxBlocks", "", "--max-blocks", "stop after N blocks (exit status 3; default 100000000)",
        "N", 0, 0),
    CountOption<&TRunLimitFlags::maxRecords>(
        "MaxRecords", "", "--max-records",
        "stop at N records (exit status 3; default: what fits in half\nof the physical memory)",
        "N", 0, 0),
};
static_assert(OptionNamesUnique<TRunLimitFlags>(rows));

} // namespace

const std::span<const TOption<TRunLimitFlags>> runLimitFlags{rows};

void TRunLimitFlags::ApplyTo(TRunLimits& limits) const {
    limits.maxBlocks = maxBlocks;
    limits.maxRecords = maxRecords;
}
