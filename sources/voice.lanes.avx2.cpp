// Compiled with -mavx2 (and without FMA); called only where the processor
// has AVX2. Includes nothing whose inline functions other files use, so no
// AVX2 copy of them can replace theirs at link time.
#include "voice.lanes.kernel.h"

void stepVoiceLanesAvx2(VoiceLanes& lanes, double* synBus, double* strBus, int count, bool stepFirst)
{
  runVoiceLanes<Avx2>(lanes, synBus, strBus, count, stepFirst);
}
