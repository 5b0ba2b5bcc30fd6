// Writes a measurement input: `bench_make_stream ansi|text|display SIZE FILE`
// (the door stream, plain text, or a display file; see door_stream.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "door_stream.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ansi|text|display SIZE FILE\n", argv[0]);
    return 2;
  }
  const size_t size = std::strtoul(argv[2], nullptr, 10);
  const std::string bytes = std::strcmp(argv[1], "ansi") == 0      ? bench::MakeDoorStream(size)
                            : std::strcmp(argv[1], "display") == 0 ? bench::MakeDisplayFile(size)
                                                                   : bench::MakeDoorText(size);
  std::FILE* file = std::fopen(argv[3], "wb");
  if (!file) return 1;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  return std::fclose(file) == 0 ? 0 : 1;
}
