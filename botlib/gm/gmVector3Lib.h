// Vector and entity values: their operators, the global vector functions and the vector
// methods. The machine binds both when it builds its types.
#ifndef GMVECTOR3LIB_H
#define GMVECTOR3LIB_H

class gmMachine;

void BindVector3Stack(gmMachine* a_machine);
void BindEntityStack(gmMachine* a_machine);

#endif
