#include "bench_host.h"
