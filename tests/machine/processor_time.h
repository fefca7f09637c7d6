// The processor time this process has used so far, in seconds: what tells a waiting loop from a
// spinning one.
#pragma once

double ProcessorSeconds();
