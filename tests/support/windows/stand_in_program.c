/* A stand-in for the app's Windows programs in installer tests: answers
   --version with the version it was built with, as the real ones do. */
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    puts(STAND_IN_VERSION);
    return 0;
  }
  fputs("stand-in program\n", stderr);
  return 2;
}
