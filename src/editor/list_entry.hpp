#pragma once

#include <string>

namespace qh {

// One profile or save slot offered for selection.
struct ListEntry {
  std::string id;    // the folder's own name
  std::string name;  // display name
  std::string time;  // "%Y-%m-%d %H:%M" local time, or "Desconocido"

  bool operator==(const ListEntry&) const = default;
};

}  // namespace qh
