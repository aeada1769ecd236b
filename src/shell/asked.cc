/*
 * Keeps one shared Record behind a mutex: note changes it only after keep, copy returns it by
 * value, and forget empties it but leaves keep's flag set.
 */
#include "shell/asked.h"

#include <mutex>

namespace asked {
namespace {

std::mutex mu;
bool kept = false;
Record record;

}  // namespace

void keep() {
  std::lock_guard<std::mutex> lock(mu);
  kept = true;
}

void note(const std::function<void(Record*)>& change) {
  std::lock_guard<std::mutex> lock(mu);
  if (kept) change(&record);
}

Record copy() {
  std::lock_guard<std::mutex> lock(mu);
  return record;
}

void forget() {
  std::lock_guard<std::mutex> lock(mu);
  record = Record();
}

}  // namespace asked
