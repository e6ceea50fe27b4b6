// Deterministic sine and cosine for the pose and presentation code.
//
// Both game modules and every ABI must agree on the pose arithmetic bit for bit,
// whatever C library they run on, so these are evaluated in binary128 (kquad_t)
// by our own argument reduction and series and rounded once to double.
#pragma once

// Sine and cosine of x radians, each correctly rounded to double in all but
// pathological cases. Accurate for |x| below 2^30; larger arguments never occur
// in the pose code and fall back to the C library.
void BG_VKRPoseSinCos(double x, double* s, double* c);
