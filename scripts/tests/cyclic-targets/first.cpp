// Adds one to Second(), which the linker must supply: 2 becomes 3.
int Second();
int First() { return Second() + 1; }
