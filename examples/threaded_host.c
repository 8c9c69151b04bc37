/* A threaded host of librarudideza: worker threads look addresses up
 * through the current handle while the main thread reloads the data file.
 * A reload opens the new file first and swaps the pointer only when that
 * succeeded, so a failed update never costs the host its data; the old
 * handle is closed once every worker has moved on to the new one.
 *
 *   cc threaded_host.c $(pkg-config --cflags --libs rarudideza) -pthread -o threaded_host
 *   ./threaded_host /var/lib/gazet/gazet.dat 202.96.0.1
 */
#include <pthread.h>
#include <rarudideza.h>
#include <sched.h>
#include <stdatomic.h>
#include <stdio.h>

#define WORKERS 4

static _Atomic(gazet_db*) current;
static atomic_ulong passes[WORKERS]; /* lookups finished, per worker */
static atomic_bool stopping;

static void* work(void* arg) {
  size_t me = (size_t)arg;
  uint32_t address = 0x9E3779B9u * (uint32_t)(me + 1);
  while (!atomic_load(&stopping)) {
    const gazet_db* db = atomic_load(&current);
    gazet_answer a;
    gazet_lookup(db, address, &a); /* a.country, a.area: GBK, valid while db is open */
    address = address * 1664525u + 1013904223u;
    atomic_fetch_add(&passes[me], 1); /* done with db */
  }
  return NULL;
}

/* Opens `path` and swaps it in; 0 (the old data kept) when it does not open. */
static int reload(const char* path) {
  gazet_db* next;
  int status = gazet_open(path, &next);
  if (status != GAZET_OK) {
    fprintf(stderr, "%s: %s\n", path, gazet_status_text(status));
    return 0;
  }
  gazet_db* old = atomic_exchange(&current, next);
  /* A worker may still hold `old` in the pass it is in; two passes more and
   * it has begun one after the swap. */
  unsigned long seen[WORKERS];
  for (int i = 0; i < WORKERS; ++i) seen[i] = atomic_load(&passes[i]);
  for (int i = 0; i < WORKERS; ++i) {
    while (atomic_load(&passes[i]) < seen[i] + 2) sched_yield();
  }
  gazet_close(old);
  return 1;
}

static void show(const char* dotted) {
  gazet_answer a;
  int status = gazet_lookup_text(atomic_load(&current), dotted, &a);
  if (status != GAZET_OK) {
    printf("%s: %s\n", dotted, gazet_status_text(status));
    return;
  }
  printf("%s\t%.*s\t%.*s\n", dotted, (int)a.country_length, a.country, (int)a.area_length, a.area);
}

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "gazet.dat";
  const char* address = argc > 2 ? argv[2] : "202.96.0.1";
  gazet_db* db;
  int status = gazet_open(path, &db);
  if (status != GAZET_OK) {
    fprintf(stderr, "%s: %s\n", path, gazet_status_text(status));
    return 1;
  }
  atomic_store(&current, db);
  gazet_info info;
  gazet_get_info(db, &info);
  printf("%u records, built %s\n", info.record_count, info.built);

  pthread_t workers[WORKERS];
  for (size_t i = 0; i < WORKERS; ++i) pthread_create(&workers[i], NULL, work, (void*)i);
  show(address);
  printf("reload: %d\n", reload(path));
  printf("reload of a missing file: %d\n", reload("/nonexistent/gazet.dat"));
  show(address); /* still answered */
  atomic_store(&stopping, 1);
  for (int i = 0; i < WORKERS; ++i) pthread_join(workers[i], NULL);
  gazet_close(atomic_load(&current));
  return 0;
}
