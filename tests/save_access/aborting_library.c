/* A shared object that ends the process that loads it: the library a decode must never load
 * when another process puts it in place of the checked one. */
#include <stdlib.h>

__attribute__((constructor)) static void end_the_loading_process(void) { abort(); }
