#pragma once

// A small random source with the same sequence on every platform and
// standard library (SplitMix64), so that a seed always gives the same data.

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vx::sample {

class SampleRandom {
 public:
  explicit SampleRandom(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // A number in [0, bound).
  std::uint64_t Below(std::uint64_t bound) {
    if (bound == 0) {
      throw std::invalid_argument("SampleRandom::Below(0)");
    }
    return Next() % bound;
  }

  // A number in [low, high].
  std::int64_t Between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(high - low) + 1));
  }

  // True with probability `share`.
  bool Chance(double share) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 < share; }

  // `pick` distinct indexes of [0, count), as a set of flags.
  std::vector<bool> Choose(std::size_t count, std::size_t pick) {
    std::vector<std::size_t> order(count);
    for (std::size_t i = 0; i < count; ++i) {
      order[i] = i;
    }
    std::vector<bool> chosen(count, false);
    for (std::size_t i = 0; i < pick && i < count; ++i) {
      const std::size_t j = i + static_cast<std::size_t>(Below(count - i));
      std::swap(order[i], order[j]);
      chosen[order[i]] = true;
    }
    return chosen;
  }

 private:
  std::uint64_t state_;
};

}  // namespace vx::sample
