// Supplies the 2 that First() raises to the 3 main() expects.
int Second() { return 2; }
