#pragma once

#include <span>

// Read-only files carried inside the program. Each module that adds one declares it here.
