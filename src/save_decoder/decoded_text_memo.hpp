#pragma once

#include <optional>
#include <string_view>

#include "utils/text_buffer.hpp"

namespace qh {

// The last large text the library decoded, kept with the stored bytes it came from: a
// command on a file that holds those very bytes takes that text instead of decoding them
// again. The file is still read whole and compared in full every time, since a rewrite can
// keep the file's size and times. One text at most, shared by every thread.

// The text decoded from bytes equal to `stored`, when it is still kept and not in use.
// Large bytes that differ make the kept text go: a decode of another large file follows.
[[nodiscard]] std::optional<TextBuffer> reuse_decoded_text(std::string_view stored);

// Keeps `text`, which the caller goes on using, as the text decoded from `stored`; a text
// too small for the kept blocks is not kept.
void remember_decoded_text(TextBuffer stored, TextBuffer& text);

}  // namespace qh
