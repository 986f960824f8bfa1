#pragma once
// Choosing how to code one channel of a FLAC block: a constant, or a fixed
// predictor (orders 0-4) with partitioned Rice coding of its residual, picked
// by a cost estimate made from partition sums.

#include <array>
#include <cstdint>
#include <vector>

namespace sondrel::media {

inline constexpr int kMaxFixedOrder = 4;
inline constexpr int kMaxPartitionOrder = 6;
inline constexpr int kMaxRiceParameter = 14;

struct RiceChoice {
  int parameter = 0;
  std::uint64_t cost = 0;  // estimated bits of the partition's residuals
};

// The parameter for a partition of `count` residuals whose mapped values sum
// to `sum`, from log2 of the mean with one step of correction.
RiceChoice riceParameter(std::uint64_t sum, std::int64_t count);

// The largest partition order usable for a block of n samples and predictor order r.
int maxPartitionOrder(int n, int order);

struct SubframeCoding {
  int order = 0;
  int partitionOrder = 0;
  std::array<std::uint8_t, 1 << kMaxPartitionOrder> params{};
  const std::int32_t* residual = nullptr;  // block length - order values
  std::uint64_t bits = 0;                  // 6 + per partition (4 + its estimated cost)
};

struct SubframeAnalysis {
  std::uint64_t bits = 0;  // 0 for a constant block
  bool constant = true;    // no coding: every sample equals the first
  SubframeCoding coding;
};

// Holds the residuals of the last block it analysed. The result points into
// them, or into `samples` for order 0, so both must outlive its use.
class SubframeAnalyser {
 public:
  SubframeAnalyser();
  const SubframeAnalysis& analyseSubframe(const std::int32_t* samples, int n);

 private:
  std::array<std::vector<std::int32_t>, kMaxFixedOrder> differences_;  // orders 1 to 4
  SubframeAnalysis result_;
};

}  // namespace sondrel::media
