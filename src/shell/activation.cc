/*
 * Holds one activation token between a give and a take; taking it leaves none, so each token is
 * used once.
 */
#include "shell/activation.h"

namespace shell {

namespace {

std::string activationToken;

}  // namespace

void giveActivationToken(const std::string& token) { activationToken = token; }

std::string takeActivationToken() {
  std::string token;
  token.swap(activationToken);
  return token;
}

}  // namespace shell
