/* The C limit of reading input: reads FILE with one read() into a buffer of
 * its size, parses rows of signed decimal numbers separated by ASCII blanks
 * with a plain byte loop (sign, digits, overflow check), stores them in one
 * array and prints row ROW (from 1) in decimal, one space between values.
 * Large buffers are advised for transparent huge pages, as trevalo's are.
 * Usage: read_rows FILE ROW. Exit status 1 on any error. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define HUGE_PAGE ((size_t)2 << 20)

static void* huge_buffer(size_t bytes) {
  size_t rounded = (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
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
  const long wanted = atol(argv[2]);
  const int fd = open(argv[1], O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) return 1;
  const size_t size = (size_t)info.st_size;
  char* text = huge_buffer(size + 1);
  if (text == NULL) return 1;
  size_t got = 0;
  while (got < size) {
    const ssize_t n = read(fd, text + got, size - got);
    if (n <= 0) return 1;
    got += (size_t)n;
  }
  close(fd);
  text[size] = '\n';

  /* A value takes at least two bytes with its separator. */
  int64_t* values = huge_buffer((size / 2 + 1) * sizeof(int64_t));
  if (values == NULL) return 1;
  size_t count = 0, columns = 0, rows = 0, row_start = 0;
  const char* p = text;
  const char* const end = text + size + 1;
  while (p < end) {
    const char c = *p;
    if (c == '\n') {
      if (count > row_start) {
        if (rows == 0) columns = count - row_start;
        else if (count - row_start != columns) return 1;
        ++rows;
        row_start = count;
      }
      ++p;
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f') {
      ++p;
      continue;
    }
    int negative = 0;
    if (c == '-' || c == '+') {
      negative = c == '-';
      ++p;
    }
    const uint64_t limit = negative ? (uint64_t)1 << 63 : ((uint64_t)1 << 63) - 1;
    uint64_t magnitude = 0;
    const char* const digits = p;
    while (*p >= '0' && *p <= '9') {
      const uint64_t digit = (uint64_t)(*p - '0');
      if (magnitude > (limit - digit) / 10) return 1;
      magnitude = magnitude * 10 + digit;
      ++p;
    }
    if (p == digits) return 1;
    if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != '\v' && *p != '\f') return 1;
    values[count++] = negative ? (int64_t)(0 - magnitude) : (int64_t)magnitude;
  }
  if (wanted < 1 || (size_t)wanted > rows) return 1;

  const int64_t* row = values + (size_t)(wanted - 1) * columns;
  char* out = malloc(columns * 21 + 2);
  if (out == NULL) return 1;
  char* q = out;
  for (size_t i = 0; i < columns; ++i) {
    if (i > 0) *q++ = ' ';
    q = write_value(q, row[i]);
  }
  *q++ = '\n';
  const size_t bytes = (size_t)(q - out);
  return fwrite(out, 1, bytes, stdout) == bytes ? 0 : 1;
}
