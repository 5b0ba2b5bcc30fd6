#include <cstdio>
int main() {
  std::fputs("tmark: the door is not built yet\n", stderr);
  return 1;
}
