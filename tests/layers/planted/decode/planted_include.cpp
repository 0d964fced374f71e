// A decoder file that reaches into the encoder: the layer check must refuse it.
#include "encode/lzw_encoder.h"
