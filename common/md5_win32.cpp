// MD5 from CryptoAPI: a verification-only context of the default RSA
// provider (no key container), one hash object per digest.
#include <windows.h>
#include <wincrypt.h>

#include <algorithm>

#include "common/md5.h"

namespace gazet {
namespace {

// CryptHashData takes a DWORD length.
constexpr size_t kMaxPiece = size_t(1) << 30;

struct Provider {
  HCRYPTPROV handle = 0;
  ~Provider() {
    if (handle != 0) CryptReleaseContext(handle, 0);
  }
};

struct Hash {
  HCRYPTHASH handle = 0;
  ~Hash() {
    if (handle != 0) CryptDestroyHash(handle);
  }
};

}  // namespace

bool md5(ByteSpan bytes, uint8_t* digest) {
  Provider provider;
  if (!CryptAcquireContextW(&provider.handle, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) {
    return false;
  }
  Hash hash;
  if (!CryptCreateHash(provider.handle, CALG_MD5, 0, 0, &hash.handle)) return false;
  for (size_t at = 0; at < bytes.size();) {
    const size_t piece = std::min(kMaxPiece, bytes.size() - at);
    if (!CryptHashData(hash.handle, bytes.data() + at, DWORD(piece), 0)) return false;
    at += piece;
  }
  DWORD length = kMd5Size;
  return CryptGetHashParam(hash.handle, HP_HASHVAL, digest, &length, 0) && length == kMd5Size;
}

}  // namespace gazet
