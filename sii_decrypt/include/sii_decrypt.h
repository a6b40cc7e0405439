#pragma once

// The three exports of the SII decoding library, with C linkage.
// GetMemoryFormat answers 1 (SII text), 2 (encrypted, for DecryptAndDecodeMemory),
// 4 (binary or 3nK, for DecodeMemory) or 10 (unknown or too short).
// The decoding calls answer 0 on success; with a null output they only report the size
// the text needs through output_size.

#include <stdint.h>

#ifdef __cplusplus
#define SII_DECRYPT_NOEXCEPT noexcept
extern "C" {
#else
#define SII_DECRYPT_NOEXCEPT
#endif

#define SII_DECRYPT_EXPORT __attribute__((visibility("default")))

// The answers of GetMemoryFormat.
enum SiiDecryptFormat {
  SII_DECRYPT_FORMAT_TEXT = 1,
  SII_DECRYPT_FORMAT_ENCRYPTED = 2,
  SII_DECRYPT_FORMAT_ENCODED = 4,
  SII_DECRYPT_FORMAT_UNKNOWN = 10
};

// The status of a decoding call that ran out of memory: the input may well be sound.
#define SII_DECRYPT_STATUS_OUT_OF_MEMORY 10

SII_DECRYPT_EXPORT int32_t GetMemoryFormat(const uint8_t* input,
                                           uint32_t input_size) SII_DECRYPT_NOEXCEPT;
SII_DECRYPT_EXPORT int32_t DecryptAndDecodeMemory(const uint8_t* input, uint32_t input_size,
                                                  uint8_t* output,
                                                  uint32_t* output_size) SII_DECRYPT_NOEXCEPT;
SII_DECRYPT_EXPORT int32_t DecodeMemory(const uint8_t* input, uint32_t input_size, uint8_t* output,
                                        uint32_t* output_size) SII_DECRYPT_NOEXCEPT;

#ifdef __cplusplus
}
#endif
