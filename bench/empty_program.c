/* The peer of the start-up error: a program that links what the door links,
   the way the door links it (see bench/CMakeLists.txt), and exits at once. */
int main(void) { return 0; }
