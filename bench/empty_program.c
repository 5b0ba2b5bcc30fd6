/* The start-up peer: a program that links ncursesw and libstdc++ like the
   door and exits at once. */
int main(void) { return 0; }
