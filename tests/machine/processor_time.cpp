/*
 * Converts the C library's processor clock to seconds.
 */
#include "processor_time.h"

#include <ctime>

// Dividing as double keeps the fractions of a second.
double ProcessorSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }
