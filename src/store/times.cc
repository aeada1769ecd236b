/*
 * Turns Unix seconds into local-time texts, a fourteen-digit stamp and a YYYY-MM-DD day key, both
 * read through localtime_r, so results follow the process's time zone.
 */
#include "store/times.h"

#include <cstdio>
#include <ctime>

namespace store {

namespace {

struct tm localTime(int64_t secs) {
  time_t t = static_cast<time_t>(secs);
  struct tm tm {};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace

int64_t unixSeconds(std::chrono::system_clock::time_point t) {
  // floor rounds toward minus infinity, so a time half a second before the epoch gives -1, not 0.
  return std::chrono::floor<std::chrono::seconds>(t.time_since_epoch()).count();
}

std::string idTime(int64_t secs) {
  struct tm tm = localTime(secs);
  char buf[64];
  snprintf(buf, sizeof buf, "%04d%02d%02d%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
           tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string dayKey(int64_t secs, int daysBack) {
  struct tm tm = localTime(secs);
  if (daysBack != 0) {
    // Calendar arithmetic at noon, so that a change of daylight saving time
    // cannot move the date.
    tm.tm_mday -= daysBack;
    tm.tm_hour = 12;
    tm.tm_min = 0;
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    // mktime normalises the out-of-range day: March 1 with daysBack 1 gives tm_mday 0, which
    // becomes the last day of February; tm_isdst -1 lets mktime pick daylight saving itself.
    time_t t = mktime(&tm);
    localtime_r(&t, &tm);
  }
  char buf[64];
  snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  return buf;
}

}  // namespace store
