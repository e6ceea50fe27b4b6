// The string library: global conversions and type tests, the methods of the string type, and
// its indexing and path-append (^) operators. Every result string is interned.
#ifndef GMSTRINGLIB_H
#define GMSTRINGLIB_H

class gmMachine;

void gmBindStringLib(gmMachine* a_machine);

#endif
