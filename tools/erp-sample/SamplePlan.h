#pragma once

#include "erp-sample/ErpSample.h"

#include <cstdint>
#include <vector>

namespace vx::sample::detail {

// The first numbers of a generation run, all above 0.
struct FirstNumbers {
  std::int64_t transaction = 0;
  std::int64_t load = 0;
  std::int64_t invoice = 0;    // NUMNOTA of the first NF-e
  std::int64_t transport = 0;  // NUMNOTA of the first CT-e
};

// The reference day at 00:00 (the local date now for the zero date).
DateTime ReferenceDay(const Options& options);

std::vector<Document> Plan(const Options& options, const FirstNumbers& first);

}  // namespace vx::sample::detail
