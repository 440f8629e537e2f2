// A lock for critical sections of a few instructions that several threads
// enter for every page (a lookup in a set of names, a counter).  A thread
// that finds it held spins briefly, then yields, instead of going to sleep
// in the kernel: waking a sleeping thread costs far more than such a
// section lasts, on a virtual machine an interrupt between processors,
// and with a dozen threads a sleeping lock turned into a convoy that
// kept them idle most of the time.  Not for sections that wait on
// anything.
#pragma once

#include <atomic>
#include <thread>

namespace patdb::text {

// Tells the processor that this thread is waiting in a loop.
inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

class SpinLock {
 public:
  void lock() noexcept {
    constexpr int kPauses = 256;
    int spins = 0;
    while (held_.exchange(true, std::memory_order_acquire)) {
      // Wait without writing, so that the holder's cache line stays put.
      while (held_.load(std::memory_order_relaxed)) {
        if (spins < kPauses) {
          CpuRelax();
          ++spins;
        } else {
          std::this_thread::yield();
        }
      }
    }
  }
  bool try_lock() noexcept { return !held_.exchange(true, std::memory_order_acquire); }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

}  // namespace patdb::text
