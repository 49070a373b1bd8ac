// Exits with 0 only if First() returns 3, otherwise 1.
int First();
int main() { return First() == 3 ? 0 : 1; }
