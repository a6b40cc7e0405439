#pragma once

#include <string_view>

namespace qh {

// A brand folder key and the token that stands for that brand in a dealer offer. The truck
// and the trailer tables match their keys differently, so each keeps its own lookup.
struct BrandToken {
  std::string_view key;
  std::string_view token;
};

}  // namespace qh
