#include "core/media/flac_analysis.h"

#include <algorithm>
#include <bit>

namespace sondrel::media {
namespace {

constexpr int kBlockCapacity = 1 << 16;  // the largest block FLAC frames describe

inline std::uint32_t mapped(std::int32_t residual) {
  return (static_cast<std::uint32_t>(residual) << 1) ^ static_cast<std::uint32_t>(residual >> 31);
}

// Sums of mapped values per partition of `length` samples, counting from
// index `order`. With `previous` given, the values are its differences
// (previous[i] - previous[i - 1]), stored into `current` on the way: one pass
// per predictor order.
void partitionSums(const std::int32_t* previous, std::int32_t* current, int n, int order,
                   int length, std::uint64_t* sums) {
  for (int start = 0, j = 0; start < n; start += length, ++j) {
    std::uint64_t sum = 0;
    // 32-bit partial sums vectorise; 1024 mapped values of 17-bit audio cannot overflow them.
    for (int i = std::max(start, order); i < start + length;) {
      const int stop = std::min(start + length, i + 1024);
      std::uint32_t part = 0;
      if (current) {
        for (; i < stop; ++i) {
          const std::int32_t difference = previous[i] - previous[i - 1];
          current[i] = difference;
          part += mapped(difference);
        }
      } else {
        for (; i < stop; ++i) part += mapped(previous[i]);
      }
      sum += part;
    }
    sums[j] = sum;
  }
}

void mergePairs(std::uint64_t* sums, int partitions) {
  for (int j = 0; j < partitions / 2; ++j) sums[j] = sums[2 * j] + sums[2 * j + 1];
}

}  // namespace

RiceChoice riceParameter(std::uint64_t sum, std::int64_t count) {
  if (count <= 0) return {};
  const auto n = static_cast<std::uint64_t>(count);
  int k = 0;
  if (sum > n) {
    // floor(log2(sum / count)), found in integers: the largest k with count * 2^k <= sum.
    k = std::bit_width(sum) - std::bit_width(n);
    if ((n << k) > sum) --k;
    k = std::min(k, kMaxRiceParameter);
  }
  const auto cost = [&](int p) { return n * (p + 1) + (sum >> p); };
  if (k > 0 && cost(k - 1) < cost(k)) {
    --k;
  } else if (k < kMaxRiceParameter && cost(k + 1) < cost(k)) {
    ++k;
  }
  return {k, cost(k)};
}

int maxPartitionOrder(int n, int order) {
  int p = 0;
  while (p < kMaxPartitionOrder && n % (1 << (p + 1)) == 0 && (n >> (p + 1)) > order) ++p;
  return p;
}

SubframeAnalyser::SubframeAnalyser() {
  for (auto& difference : differences_) difference.resize(kBlockCapacity);
}

const SubframeAnalysis& SubframeAnalyser::analyseSubframe(const std::int32_t* samples, int n) {
  result_ = {};
  if (std::all_of(samples, samples + n, [&](std::int32_t s) { return s == samples[0]; })) {
    return result_;
  }
  result_.constant = false;

  // The fixed predictor of order r leaves the r-th difference of the signal.
  const std::int32_t* residuals[kMaxFixedOrder + 1] = {samples};
  const int maxOrder = std::min(kMaxFixedOrder, n - 1);
  const int finest = maxPartitionOrder(n, 0);
  std::array<std::uint64_t, 1 << kMaxPartitionOrder> sums;
  SubframeCoding candidate;
  bool found = false;
  for (int r = 0; r <= maxOrder; ++r) {
    if (r == 0) {
      partitionSums(samples, nullptr, n, 0, n >> finest, sums.data());
    } else {
      std::int32_t* current = differences_[r - 1].data();
      partitionSums(residuals[r - 1], current, n, r, n >> finest, sums.data());
      residuals[r] = current;
    }
    const int top = maxPartitionOrder(n, r);
    for (int p = finest; p > top; --p) mergePairs(sums.data(), 1 << p);
    candidate.order = r;
    for (int p = top; p >= 0; --p) {
      candidate.partitionOrder = p;
      candidate.bits = 6;
      for (int j = 0; j < (1 << p); ++j) {
        const auto choice = riceParameter(sums[j], (n >> p) - (j == 0 ? r : 0));
        candidate.bits += 4 + choice.cost;
        candidate.params[j] = static_cast<std::uint8_t>(choice.parameter);
      }
      if (!found || candidate.bits < result_.coding.bits) {
        result_.coding = candidate;
        found = true;
      }
      mergePairs(sums.data(), 1 << p);
    }
  }
  result_.bits = result_.coding.bits;
  result_.coding.residual = residuals[result_.coding.order] + result_.coding.order;
  return result_;
}

}  // namespace sondrel::media
