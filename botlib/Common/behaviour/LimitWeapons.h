#ifndef LIMITWEAPONS_H
#define LIMITWEAPONS_H

#include "StateMachine.h"

class Client;
class gmThread;

// A condition on the bot that may use something, filled from script arguments.
class LimitChecker
{
  public:
    virtual bool IsAllowed(Client* client) = 0;

    // weapon ids from ints and from the integer keys of tables
    int FromScript(gmThread* a_thread);

    BitFlag128 mFlags;

  protected:
    ~LimitChecker() {}
};

// Allows a bot that carries one of the listed weapons able to fire.
class LimitWeapons : public LimitChecker
{
  public:
    bool IsAllowed(Client* client) override;
};

#endif
