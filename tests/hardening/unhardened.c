/* A program built without any of the hardening, which the hardening check must refuse. */
int main(void) { return 0; }
