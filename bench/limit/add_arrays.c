/* The C limit of element-wise work: runs a program of "id", "const N" and
 * "+ A B" lines (A and B numbers of earlier lines, at most 8 back) on CORES
 * cores, with arrays in a ring of nine advised for transparent huge pages,
 * and prints the last result in decimal, one space between values.
 * Usage: add_arrays PROGRAM CORES. Exit status 1 on any error. */
#define _GNU_SOURCE
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#define HUGE_PAGE ((size_t)2 << 20)
#define RING 9

static int64_t* huge_array(size_t values) {
  size_t rounded = (values * sizeof(int64_t) + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
  void* memory = NULL;
  if (rounded == 0 || posix_memalign(&memory, HUGE_PAGE, rounded) != 0) return NULL;
  madvise(memory, rounded, MADV_HUGEPAGE);
  return memory;
}

static char* write_value(char* out, int64_t value) {
  char digits[24];
  int n = 0;
  uint64_t magnitude = value < 0 ? 0 - (uint64_t)value : (uint64_t)value;
  if (value < 0) *out++ = '-';
  do {
    digits[n++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

int main(int argc, char** argv) {
  if (argc != 3) return 1;
  const size_t cores = (size_t)atol(argv[2]);
  FILE* program = fopen(argv[1], "r");
  if (program == NULL || cores == 0) return 1;
  int64_t* ring[RING];
  for (int i = 0; i < RING; ++i) {
    ring[i] = huge_array(cores);
    if (ring[i] == NULL) return 1;
  }
  char line[256];
  long step = 0;
  while (fgets(line, sizeof line, program) != NULL) {
    ++step;
    int64_t* const out = ring[step % RING];
    long a = 0, b = 0;
    long long constant = 0;
    if (strncmp(line, "id", 2) == 0) {
      for (size_t i = 0; i < cores; ++i) out[i] = (int64_t)i;
    } else if (sscanf(line, "const %lld", &constant) == 1) {
      for (size_t i = 0; i < cores; ++i) out[i] = constant;
    } else if (sscanf(line, "+ %ld %ld", &a, &b) == 2) {
      if (a < 1 || b < 1 || a >= step || b >= step || step - a >= RING || step - b >= RING) return 1;
      const int64_t* const x = ring[a % RING];
      const int64_t* const y = ring[b % RING];
      for (size_t i = 0; i < cores; ++i) out[i] = (int64_t)((uint64_t)x[i] + (uint64_t)y[i]);
    } else {
      return 1;
    }
  }
  if (step == 0) return 1;
  const int64_t* const last = ring[step % RING];
  char* text = malloc(cores * 21 + 2);
  if (text == NULL) return 1;
  char* q = text;
  for (size_t i = 0; i < cores; ++i) {
    if (i > 0) *q++ = ' ';
    q = write_value(q, last[i]);
  }
  *q++ = '\n';
  const size_t bytes = (size_t)(q - text);
  return fwrite(text, 1, bytes, stdout) == bytes ? 0 : 1;
}
