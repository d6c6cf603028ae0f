#pragma once

namespace vx {

// A progress indicator a long run may report to (minimum, maximum, position,
// step). The automatic cycle passes none; interactive callers pass theirs.
class TEvolucao {
 public:
  virtual ~TEvolucao() = default;
  virtual void SetMin(int value) = 0;
  virtual void SetMax(int value) = 0;
  virtual void SetPosition(int value) = 0;
  virtual void StepBy(int delta) = 0;
};

}  // namespace vx
