// libFuzzer entry: see core_targets.h.
#include "core_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return zz::fuzz::words(data, size);
}
