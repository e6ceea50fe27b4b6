// Stand-in for the built-in bot AI until it lands. Every part of it is built now; the file stays
// so that later stand-ins have their place.
#include "ai_main.h"
