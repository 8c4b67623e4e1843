/* Runs a program with transparent huge pages turned off for it
 * (prctl PR_SET_THP_DISABLE, which the program keeps across exec): the native
 * binary with its memory in small pages only, as a browser gives a
 * WebAssembly module its memory. web/bench/module_bench.mjs times trevalo
 * through it beside the plain run.
 * Usage: without_huge_pages PROGRAM [ARGUMENTS...]. Exit status 127 when the
 * program cannot be started. */
#define _GNU_SOURCE
#include <stdio.h>
#include <sys/prctl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: without_huge_pages PROGRAM [ARGUMENTS...]\n");
    return 127;
  }
  if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
    perror("without_huge_pages: prctl");
    return 127;
  }
  execv(argv[1], argv + 1);
  perror("without_huge_pages: execv");
  return 127;
}
