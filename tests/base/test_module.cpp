// A module of the tests' own: one C function to find.
extern "C" int TovrikTestModuleAnswer() { return 42; }
