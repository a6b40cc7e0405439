/*
 * Entry point: the process exit status is whatever run_app returns.
 */
#include "main/run_app.hpp"

int main() { return qh::run_app(); }
