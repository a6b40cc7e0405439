/* A stand-in for the decoding library whose behaviour the input chooses, so that the tests can
 * show each answer the program must handle.
 *   first byte: the format code GetMemoryFormat answers ('0' to '9'; an empty input is text)
 *   second byte, read by the decoding exports:
 *     'z'  the size query succeeds with size 0
 *     's'  the size query fails (status 7) and still reports a size
 *     'u'  the output is not UTF-8
 *     'f'  the size query succeeds, the decoding call fails
 *     'm'  the size query runs out of memory (status 10)
 *     else the output is "decrypted:" or "decoded:" followed by the input
 * Built three times: complete, without GetMemoryFormat and without DecodeMemory. */
#include <stdint.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

#ifndef WITHOUT_GET_MEMORY_FORMAT
EXPORT int32_t GetMemoryFormat(const uint8_t* input, uint32_t input_size) {
  if (input_size == 0) return 1;
  if (input[0] >= '0' && input[0] <= '9') return input[0] - '0';
  return 10;
}
#endif

static int32_t fake_decode(const char* prefix, const uint8_t* input, uint32_t input_size,
                           uint8_t* output, uint32_t* output_size) {
  const uint8_t mode = input_size >= 2 ? input[1] : 0;
  const uint32_t prefix_size = (uint32_t)strlen(prefix);
  switch (mode) {
    case 'z':
      *output_size = 0;
      return 0;
    case 's':
      *output_size = 5;
      return 7;
    case 'u':
      if (output != NULL) memcpy(output, "\xff\xfe", 2);
      *output_size = 2;
      return 0;
    case 'f':
      *output_size = 3;
      return output == NULL ? 0 : 1;
    case 'm':
      return 10;
    default:
      if (output != NULL) {
        memcpy(output, prefix, prefix_size);
        memcpy(output + prefix_size, input, input_size);
      }
      *output_size = prefix_size + input_size;
      return 0;
  }
}

EXPORT int32_t DecryptAndDecodeMemory(const uint8_t* input, uint32_t input_size, uint8_t* output,
                                      uint32_t* output_size) {
  return fake_decode("decrypted:", input, input_size, output, output_size);
}

#ifndef WITHOUT_DECODE_MEMORY
EXPORT int32_t DecodeMemory(const uint8_t* input, uint32_t input_size, uint8_t* output,
                            uint32_t* output_size) {
  return fake_decode("decoded:", input, input_size, output, output_size);
}
#endif
