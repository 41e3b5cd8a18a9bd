#include "common/DynaArray.h"

#include "common/Host.h"

#include <cstdlib>

namespace dynaarray_detail {
namespace {

void* SystemRealloc(void* block, std::size_t bytes) {
    return std::realloc(block, bytes);
}

ReallocFn reallocFunction = &SystemRealloc;

} // namespace

ReallocFn SetReallocFunction(ReallocFn fn) {
    ReallocFn previous = reallocFunction;
    reallocFunction = fn ? fn : &SystemRealloc;
    return previous;
}

void* Reallocate(void* block, std::size_t bytes) {
    return reallocFunction(block, bytes);
}

void Release(void* block) {
    std::free(block);
}

void ReportAllocationFailure(int errorNumber, std::size_t bytes) {
    UserDialogs().ShowMessage("Error " + std::to_string(errorNumber) +
                              " while trying to allocate " + std::to_string(bytes) +
                              " bytes of RAM. Not enough memory.");
}

} // namespace dynaarray_detail
