// Figures the view takes of itself, for the benchmarks: how long a
// tag-jump step takes from the key read to the screen that waits for the
// next key, how long a marking pass takes as its messages arrive, and how
// much of that time the view spends in its own work (drawing, pausing).
// Taken only when YUMO_VIEW_TIMINGS names a file, to which the figures
// are written when the view ends; otherwise every call costs a test of a
// flag.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace standin::terminal {

class ViewTimings {
 public:
  using Clock = std::chrono::steady_clock;

  // From the environment; off when YUMO_VIEW_TIMINGS is unset or empty.
  static ViewTimings& Instance();
  bool on() const { return !path_.empty(); }

  // A key of Korvo's key list was read at `read`.
  void KeyTaken(Clock::time_point read);
  // The screen that waits for the next key is drawn.
  void KeyScreenDrawn();
  // A message arrived (failure: of kind 0).
  void MessageArrived(bool failure);
  // A pause began. The marking pass pauses one tick after each progress
  // line and ends with a notice held longer, or with a failure.
  void PauseStarted(int ticks);
  // Time spent in the view's own work while Korvo waits for an answer.
  void AddOwnTime(Clock::duration spent);
  // Writes the figures to the file; called when the view ends.
  void Write() const;

 private:
  explicit ViewTimings(std::string path) : path_(std::move(path)) {}

  struct Pass {
    int progress_lines = 0;
    Clock::time_point first, end;  // the first progress line; the message after the last
    Clock::duration own{};         // the view's own time in between
    bool ended = false;
  };

  std::string path_;
  std::vector<int64_t> steps_us_;  // one per tag-jump step
  Clock::time_point last_message_{};
  bool key_pending_ = false;
  Clock::time_point key_read_{};
  std::vector<Pass> passes_;
};

// Times the scope's work as the view's own, when timings are on.
class OwnTime {
 public:
  OwnTime() : on_(ViewTimings::Instance().on()) {
    if (on_) start_ = ViewTimings::Clock::now();
  }
  ~OwnTime() {
    if (on_) ViewTimings::Instance().AddOwnTime(ViewTimings::Clock::now() - start_);
  }
  OwnTime(const OwnTime&) = delete;
  OwnTime& operator=(const OwnTime&) = delete;

 private:
  bool on_;
  ViewTimings::Clock::time_point start_{};
};

// p (0 to 100) of values, nearest rank; 0 for none.
int64_t Percentile(std::vector<int64_t> values, int p);

}  // namespace standin::terminal
