// The Windows build has no libimagequant to link: it quantises by median cut.
#include "host/gifpage/quantiser.h"

std::unique_ptr<Quantiser> MakeQuantiser() { return MakeMedianCutQuantiser(); }

const char* QuantiserName() { return "median cut"; }
