/* A fresh-process host for the open of a data file: gazet_open of the file
 * named, timed from inside, then exit. Prints the milliseconds.
 *
 *   taskset -c N build/release/bench/open6_host gazet6.dat */
#include <stdio.h>
#include <time.h>

#include "rarudideza.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: open6_host FILE\n");
    return 2;
  }
  struct timespec t0, t1;
  clock_gettime(CLOCK_MONOTONIC, &t0);
  gazet_db* db = NULL;
  int status = gazet_open(argv[1], &db);
  clock_gettime(CLOCK_MONOTONIC, &t1);
  if (status != GAZET_OK) {
    fprintf(stderr, "%s: %s\n", argv[1], gazet_status_text(status));
    return 1;
  }
  printf("%.3f\n", (double)(t1.tv_sec - t0.tv_sec) * 1e3 + (double)(t1.tv_nsec - t0.tv_nsec) / 1e6);
  gazet_close(db);
  return 0;
}
