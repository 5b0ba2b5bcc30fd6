#include <cstdio>
int main() {
  std::fputs("tmarkcfg: the editor is not built yet\n", stderr);
  return 1;
}
