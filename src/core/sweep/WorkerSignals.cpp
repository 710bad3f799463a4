#include "core/sweep/WorkerSignals.h"

WorkerSignals::WorkerSignals() { qRegisterMetaType<DatapointList>(); }
