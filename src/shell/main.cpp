// Entry of the delivery program.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("kavel %s\n", KAVEL_VERSION);
      return 0;
    }
  }
  std::fprintf(stderr, "kavel: the interactive delivery is not available yet\n");
  return 2;
}
