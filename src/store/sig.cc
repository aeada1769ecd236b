/*
 * Hashes a kind and a content with SHA-256 through OpenSSL's EVP digest calls and turns the start
 * of the digest into a short hex signature.
 */
#include <openssl/evp.h>

#include "store/store.h"

namespace store {

std::string Sig(std::string_view kind, std::string_view content) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  EVP_DigestUpdate(ctx, kind.data(), kind.size());
  EVP_DigestUpdate(ctx, ":", 1);
  EVP_DigestUpdate(ctx, content.data(), content.size());
  EVP_DigestFinal_ex(ctx, digest, &len);
  EVP_MD_CTX_free(ctx);
  static const char kHex[] = "0123456789abcdef";
  std::string sig;
  // Each byte gives two hex digits, high half first: a byte of 0xA5 gives "a5".
  for (int i = 0; i < 12; i++) {
    sig += kHex[digest[i] >> 4];
    sig += kHex[digest[i] & 15];
  }
  return sig;
}

}  // namespace store
