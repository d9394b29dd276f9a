// SPDX-License-Identifier: MIT
#include "host/HostPlaneAllocator.h"

#include <cstdint>
#include <cstdlib>

namespace nelvo {

void* HostPlaneAllocator::allocate(std::size_t bytes) {
    if (!decided_) {
        // Decided once, so that every block goes back where it came from.
        buffers_ = suites_.optionalBuffers();
        decided_ = true;
    }
    if (buffers_ == nullptr) return std::malloc(bytes == 0 ? 1 : bytes);
    if (bytes > UINT32_MAX) return nullptr;
    auto size = static_cast<uint32_t>(bytes);
    return buffers_->New(&size, size);
}

void HostPlaneAllocator::release(void* block) noexcept {
    if (block == nullptr) return;
    if (buffers_ == nullptr) {
        std::free(block);
        return;
    }
    Ptr buffer = static_cast<Ptr>(block);
    buffers_->Dispose(&buffer);
}

}  // namespace nelvo
