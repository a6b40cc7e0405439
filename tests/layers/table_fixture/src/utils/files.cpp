#include "parallel/parallel_parts.hpp"
#include "parallel_parts.hpp"
#include "utils/files.hpp"
