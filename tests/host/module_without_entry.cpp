// A shared library that loads but does not have the application module's entry.
extern "C" __attribute__((visibility("default"))) int not_the_entry() { return 0; }
