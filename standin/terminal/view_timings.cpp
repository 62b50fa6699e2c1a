/*
 * Gathers times in memory and writes a summary at the end. A step runs from KeyTaken to the next
 * KeyScreenDrawn. A pass is opened by a one-tick pause and closed by a longer pause or a failure
 * message. Both its ends come from last_message_, so MessageArrived has to be called before the
 * PauseStarted that follows the same message.
 */
#include "standin/terminal/view_timings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace standin::terminal {

namespace {

int64_t Microseconds(ViewTimings::Clock::duration duration) {
  return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

}  // namespace

ViewTimings& ViewTimings::Instance() {
  static ViewTimings timings([] {
    const char* path = std::getenv("YUMO_VIEW_TIMINGS");
    return std::string(path ? path : "");
  }());
  return timings;
}

void ViewTimings::KeyTaken(Clock::time_point read) {
  if (!on()) return;
  key_pending_ = true;
  key_read_ = read;
}

void ViewTimings::KeyScreenDrawn() {
  if (!on() || !key_pending_) return;
  // Cleared so that further redraws before the next key add no step.
  key_pending_ = false;
  steps_us_.push_back(Microseconds(Clock::now() - key_read_));
}

void ViewTimings::MessageArrived(bool failure) {
  if (!on()) return;
  last_message_ = Clock::now();
  if (failure && !passes_.empty() && !passes_.back().ended) {
    passes_.back().end = last_message_;
    passes_.back().ended = true;
  }
}

void ViewTimings::PauseStarted(int ticks) {
  if (!on()) return;
  bool in_pass = !passes_.empty() && !passes_.back().ended;
  if (ticks == 1) {
    if (!in_pass) passes_.push_back(Pass{0, last_message_, last_message_, {}, false});
    ++passes_.back().progress_lines;
  } else if (in_pass) {
    // The end is the notice's arrival, so the time it is held does not count.
    passes_.back().end = last_message_;
    passes_.back().ended = true;
  }
}

void ViewTimings::AddOwnTime(Clock::duration spent) {
  if (on() && !passes_.empty() && !passes_.back().ended) passes_.back().own += spent;
}

void ViewTimings::Write() const {
  if (!on()) return;
  std::FILE* file = std::fopen(path_.c_str(), "w");
  if (!file) return;
  for (const Pass& pass : passes_) {
    // A pass still open has no final end time.
    if (!pass.ended) continue;
    std::fprintf(file, "marking pass: %d progress lines in %.1f ms, the view's own part %.1f ms\n",
                 pass.progress_lines, Microseconds(pass.end - pass.first) / 1000.0, Microseconds(pass.own) / 1000.0);
  }
  if (!steps_us_.empty())
    std::fprintf(file, "tag-jump steps: %zu, p50 %.2f ms, p95 %.2f ms, max %.2f ms\n", steps_us_.size(),
                 Percentile(steps_us_, 50) / 1000.0, Percentile(steps_us_, 95) / 1000.0,
                 Percentile(steps_us_, 100) / 1000.0);
  std::fclose(file);
}

int64_t Percentile(std::vector<int64_t> values, int p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The rank is rounded up: 10 values at p 95 give 1049 / 100 = 10, the largest. For p 0 it is 0,
  // which the clamp raises to 1.
  std::size_t rank = (values.size() * static_cast<std::size_t>(p) + 99) / 100;
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

}  // namespace standin::terminal
