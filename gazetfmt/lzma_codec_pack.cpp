// Packing with liblzma's encoder: the tool and the tests pack, the library
// never does.
#include "gazetfmt/lzma_codec.h"

#include <lzma.h>

#include <algorithm>

namespace gazet {
namespace {

constexpr uint32_t kLc = 3, kLp = 0, kPb = 2;
// Small enough for a progress line to move every few percent on real data.
constexpr size_t kProgressStep = 1u << 18;

PackCode codeFor(lzma_ret ret) {
  return ret == LZMA_MEM_ERROR ? kPackNoMemory : kPackEncoderError;
}

}  // namespace

PackCode packLzma(ByteSpan payload, uint8_t* out, size_t capacity, size_t* produced,
                  uint8_t properties[kLzmaPropertiesSize], const PackProgress& progress) {
  *produced = 0;
  const size_t size = payload.size();
  if (size > kMaxPackDictionary) return kPackEncoderError;

  lzma_options_lzma opt;
  if (lzma_lzma_preset(&opt, 9)) return kPackEncoderError;
  opt.dict_size = std::max<uint32_t>(uint32_t(size), LZMA_DICT_SIZE_MIN);
  opt.lc = kLc;
  opt.lp = kLp;
  opt.pb = kPb;
  opt.mode = LZMA_MODE_NORMAL;
  opt.nice_len = 64;
  opt.mf = LZMA_MF_BT4;
  opt.depth = 0;
  opt.ext_flags = 0;  // no end marker: the length is known to the reader
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};

  lzma_stream strm = LZMA_STREAM_INIT;
  lzma_ret ret = lzma_raw_encoder(&strm, filters);
  if (ret != LZMA_OK) return codeFor(ret);

  // The property bytes carry the payload's length as the dictionary size.
  properties[0] = uint8_t((kPb * 5 + kLp) * 9 + kLc);
  putU32(properties + 1, uint32_t(size));

  strm.next_out = out;
  strm.avail_out = capacity;
  const uint8_t* in = payload.data();
  size_t fed = 0;
  PackCode result = kPackOk;
  for (;;) {
    // Feeding the input in steps lets the caller show progress.
    if (strm.avail_in == 0 && fed < size) {
      size_t step = std::min<size_t>(kProgressStep, size - fed);
      strm.next_in = in + fed;
      strm.avail_in = step;
      fed += step;
    }
    lzma_action action = fed == size ? LZMA_FINISH : LZMA_RUN;
    ret = lzma_code(&strm, action);
    if (progress && strm.avail_in == 0) progress(strm.total_in, size);
    if (ret == LZMA_STREAM_END) break;
    if (ret != LZMA_OK) {
      result = codeFor(ret);
      break;
    }
    if (strm.avail_out == 0) {
      result = kPackNoRoom;
      break;
    }
  }
  const size_t streamLength = size_t(strm.total_out);
  lzma_end(&strm);
  if (result == kPackOk) *produced = streamLength;
  return result;
}

const char* lzmaCodecVersion() { return lzma_version_string(); }

}  // namespace gazet
