// Defines one symbol with an unmangled C name, whose function touches no state and returns zero.
extern "C" int placeholder_() { return 0; }
