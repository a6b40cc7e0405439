#include "parallel/parallel_parts.hpp"
#include "sii_decrypt.h"
#include "utils/files.hpp"
