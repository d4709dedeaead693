// Entry of the packer.
#include <cstdio>
int main() { std::fprintf(stderr, "kavel-pack: not built yet\n"); return 2; }
