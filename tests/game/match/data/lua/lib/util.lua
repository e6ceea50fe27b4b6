-- a helper module; counts how often its chunk runs
loads = (loads or 0) + 1
return { answer = 42 }
