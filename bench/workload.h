// The reference workload for the figures at scale: a history of text cards,
// generated deterministically from its size.
//
// Sizes in UTF-8 bytes: 95 % log-uniform between 20 and 2,000, 4 % between
// 2,000 and 10,000, 1 % between 10,000 and 50,000. The texts mix English
// prose, links, shell lines, code, log lines, addresses, accented and
// Chinese text in mixed letter case; one card in every kPlantEvery carries
// kPhrase in a mixed letter case.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "store/store.h"

namespace workload {

// The planted two-word phrase, and the query that finds it.
constexpr const char* kPhrase = "velvet harbor";
constexpr int kPlantEvery = 197;

// The time of the newest card; card i (0 the newest) is i minutes older.
constexpr int64_t kNewest = 1767225600;

// The n cards of the workload, newest first.
std::vector<store::Item> cards(int64_t n);

// history.json of those cards, exactly as the store writes it.
std::string historyJSON(const std::vector<store::Item>& cards);

}  // namespace workload
