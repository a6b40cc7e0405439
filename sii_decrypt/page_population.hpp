#pragma once

#include <cstddef>
#include <span>

namespace sii {

// Makes the whole pages inside `bytes` present and writable in one call, as writing them
// would, without changing their content. A fresh buffer's pages are otherwise faulted in one
// at a time by whoever writes them first, which costs more than the writing; done on another
// thread ahead of that writer, it takes the cost off the writer's path. Kernels before 5.14
// refuse the call, and the pages are faulted in as before.
void populate_pages(std::span<std::byte> bytes) noexcept;

}  // namespace sii
