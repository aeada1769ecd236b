// Local-time texts of the store: the time part of card ids and the day keys
// of the copy and paste counts.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace store {

// Whole seconds since the Unix epoch, rounded down.
int64_t unixSeconds(std::chrono::system_clock::time_point t);

// The local date and time of secs as fourteen digits, YYYYMMDDhhmmss.
std::string idTime(int64_t secs);

// The local calendar date of secs moved by daysBack days into the past,
// as YYYY-MM-DD.
std::string dayKey(int64_t secs, int daysBack = 0);

}  // namespace store
