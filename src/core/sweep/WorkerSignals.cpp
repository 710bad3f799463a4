/*
 * Makes DatapointList known to Qt's meta-type system, so queued passCompleted signals can carry
 * it.
 */
#include "sweep/WorkerSignals.h"

WorkerSignals::WorkerSignals() { qRegisterMetaType<DatapointList>(); }
