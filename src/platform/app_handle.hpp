#pragma once

#include <string>

namespace qh {

// The running application as command bodies see it. Bodies use it only to find the
// application-data folder, which is named after the application's identifier.
struct AppHandle {
  std::string identifier = "com.marlowgate.quillharbor";
};

}  // namespace qh
