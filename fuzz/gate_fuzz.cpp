// libFuzzer entry: see gate_target.h.
#include "gate_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return zz::fuzz::gate(data, size);
}
