#include "run/parallel_phases.h"

#include <algorithm>

#include "intake/normalise.h"
#include "run/pipeline.h"

namespace patdb::run {

size_t PagesInFlight(unsigned jobs) { return std::clamp<size_t>(4 * size_t{jobs}, 8, 256); }

int64_t PageIntake(RunState& state) {
  if (state.jobs <= 1) return intake::NormalisePages(state.files);
  return RunInOrder<intake::PageCopy>(
      state.jobs, PagesInFlight(state.jobs), 1,
      [&](int64_t page, intake::PageCopy& copy) { return copy.Open(state.fs, page); },
      [](int64_t, intake::PageCopy& copy) { copy.Convert(); },
      [&](int64_t, intake::PageCopy& copy) { copy.Write(state.files); });
}

}  // namespace patdb::run
