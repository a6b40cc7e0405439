#include "main/run_app.hpp"

int main() { return run_app(); }
