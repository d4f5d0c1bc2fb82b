// Sets GEOFIT3_THREADS (or removes it, with nullopt) for the lifetime of the guard and restores
// what was there, so that a test can run the kernels on teams of chosen sizes.
#pragma once
#include <cstdlib>
#include <optional>
#include <string>

class ThreadsVariable {
 public:
  explicit ThreadsVariable(const std::optional<std::string>& value) {
    if (const char* old = std::getenv("GEOFIT3_THREADS")) saved_ = old;
    if (value)
      setenv("GEOFIT3_THREADS", value->c_str(), 1);
    else
      unsetenv("GEOFIT3_THREADS");
  }
  ~ThreadsVariable() {
    if (saved_)
      setenv("GEOFIT3_THREADS", saved_->c_str(), 1);
    else
      unsetenv("GEOFIT3_THREADS");
  }
  ThreadsVariable(const ThreadsVariable&) = delete;
  ThreadsVariable& operator=(const ThreadsVariable&) = delete;

 private:
  std::optional<std::string> saved_;
};
