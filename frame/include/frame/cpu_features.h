// The vector instruction sets of the processor the module runs on, read
// once. Code built for one of them (a target attribute) runs only where the
// processor has it; elsewhere its plain twin runs.
#pragma once

namespace frame {

struct CpuFeatures {
  bool avx2 = false;
  // The 512-bit byte permutes and compresses, with the population count.
  bool avx512Bytes = false;
};

// False everywhere off x86.
const CpuFeatures& Cpu();

}  // namespace frame
