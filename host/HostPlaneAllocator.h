// SPDX-License-Identifier: MIT
// Engine planes from the host's Buffer suite, or from the heap on a host that
// has no suites.
#pragma once

#include "engine/PlaneAllocator.h"
#include "host/SuiteCache.h"

namespace nelvo {

class HostPlaneAllocator final : public PlaneAllocator {
  public:
    explicit HostPlaneAllocator(SuiteCache& suites) : suites_(suites) {}

    // nullptr when the host cannot serve the block (the suite's sizes are
    // 32-bit, so larger planes cannot be had at all).
    void* allocate(std::size_t bytes) override;
    void release(void* block) noexcept override;

  private:
    SuiteCache& suites_;
    const PSBufferSuite1* buffers_ = nullptr;
    bool decided_ = false;
};

}  // namespace nelvo
