// MD5 from libgcrypt.
#include "common/md5.h"

#include <gcrypt.h>

namespace gazet {
namespace {

// libgcrypt must be initialised once before its first use; the version check
// is that initialisation. We need no secure memory for a public digest.
bool initGcrypt() {
  if (gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) return true;  // a host did it
  if (gcry_check_version(GCRYPT_VERSION) == nullptr) {
    // Older at run time than at build time: MD5 has not changed, so
    // initialise with whatever is there.
    gcry_check_version(nullptr);
  }
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  return true;
}

}  // namespace

bool md5(ByteSpan bytes, uint8_t* digest) {
  static const bool ready = initGcrypt();  // thread-safe once-only initialisation
  (void)ready;
  gcry_md_hash_buffer(GCRY_MD_MD5, digest, bytes.data(), bytes.size());
  return true;
}

}  // namespace gazet
